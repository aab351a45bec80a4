"""Finds libvellumor and declares its C interface (vellumor.h) to ctypes."""

import ctypes
import ctypes.util
import os
import sys
import sysconfig

_NAMES = ("libvellumor.so.1", "libvellumor.so", "libvellumor.dylib")


def _candidates():
    named = os.environ.get("VELLUMOR_LIBRARY")
    if named:
        yield named
        return
    here = os.path.dirname(os.path.abspath(__file__))
    # The build beside the sources: python/vellumor -> the repository's build*/lib folders.
    root = os.path.dirname(os.path.dirname(here))
    try:
        builds = sorted(entry for entry in os.listdir(root) if entry.startswith("build"))
    except OSError:
        builds = []
    for build in builds:
        for lib in ("lib", "lib64"):
            for name in _NAMES:
                yield os.path.join(root, build, lib, name)
    # An installation: beside this package's prefix, then where the system looks.
    multiarch = sysconfig.get_config_var("MULTIARCH")
    folders = ["lib", "lib64"] + ([os.path.join("lib", multiarch)] if multiarch else [])
    # The installation this package came with: PREFIX/share/vellumor/python/vellumor.
    own_prefix = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(here))))
    for prefix in (own_prefix, sys.prefix, "/usr/local", "/usr"):
        for lib in folders:
            for name in _NAMES:
                yield os.path.join(prefix, lib, name)
    found = ctypes.util.find_library("vellumor")
    if found:
        yield found


def load():
    tried = []
    for path in _candidates():
        if os.path.sep in path and not os.path.exists(path):
            tried.append(path)
            continue
        try:
            return _declare(ctypes.CDLL(path)), path
        except OSError as error:
            tried.append("%s (%s)" % (path, error))
    raise OSError("libvellumor was not found; build it (cmake --build build), install it, or "
                  "name it with VELLUMOR_LIBRARY. Tried: " + ", ".join(tried))


def _declare(lib):
    engine = ctypes.c_void_p
    text = ctypes.c_char_p
    lib.vellumor_version.restype = text
    lib.vellumor_version.argtypes = []
    lib.vellumor_open.restype = engine
    lib.vellumor_open.argtypes = [text, text, ctypes.POINTER(ctypes.c_void_p)]
    lib.vellumor_close.restype = None
    lib.vellumor_close.argtypes = [engine]
    lib.vellumor_free.restype = None
    lib.vellumor_free.argtypes = [ctypes.c_void_p]
    lib.vellumor_send.restype = ctypes.c_int
    lib.vellumor_send.argtypes = [engine, text]
    lib.vellumor_send_line.restype = ctypes.c_int
    lib.vellumor_send_line.argtypes = [engine, text]
    lib.vellumor_next_event.restype = text
    lib.vellumor_next_event.argtypes = [engine]
    lib.vellumor_ended.restype = ctypes.c_int
    lib.vellumor_ended.argtypes = [engine, ctypes.POINTER(ctypes.c_int)]
    lib.vellumor_get_state.restype = ctypes.c_size_t
    lib.vellumor_get_state.argtypes = [engine, ctypes.c_char_p, ctypes.c_size_t]
    lib.vellumor_set_state.restype = ctypes.c_int
    lib.vellumor_set_state.argtypes = [engine, ctypes.c_char_p, ctypes.c_size_t]
    lib.vellumor_state_hash.restype = text
    lib.vellumor_state_hash.argtypes = [engine]
    lib.vellumor_valid_actions.restype = text
    lib.vellumor_valid_actions.argtypes = [engine, ctypes.c_int]
    lib.vellumor_variables.restype = text
    lib.vellumor_variables.argtypes = [engine]
    lib.vellumor_scratch.restype = text
    lib.vellumor_scratch.argtypes = [engine]
    lib.vellumor_error.restype = text
    lib.vellumor_error.argtypes = [engine]
    return lib
