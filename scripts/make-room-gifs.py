#!/usr/bin/env python3
"""Draws the busy animation of the classroom's line button as a GIF file.

Our own artwork, generated with the drawing helpers of make-loading-gifs.py: a ring
of white dots whose brightness runs round, on the line button's dark grey. Run from
the repository root; writes below resources/artwork/.
"""
import importlib.util
import os

here = os.path.dirname(os.path.abspath(__file__))
loader_source = importlib.util.spec_from_file_location("loading_gifs", os.path.join(here, "make-loading-gifs.py"))
gifs = importlib.util.module_from_spec(loader_source)
loader_source.loader.exec_module(gifs)

if __name__ == "__main__":
    button_grey = (0x56, 0x56, 0x56)
    white = (0xFF, 0xFF, 0xFF)
    gifs.spinner("resources/artwork/widgetsimage/btloading.gif", 23, 23, button_grey, white, 8, 1.8)
