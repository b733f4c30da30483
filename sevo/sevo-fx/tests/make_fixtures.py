#!/usr/bin/python3
"""Writes fixtures/astronaut.ppm: scikit-image's public-domain astronaut
photograph, its top 512 × 288 (the person in the middle, flag and wall at
the corners) averaged 4 × 4 down to 128 × 72, as a binary PPM."""

import os

import numpy as np
from skimage import data

photo = data.astronaut()[:288].astype(np.float32)
small = photo.reshape(72, 4, 128, 4, 3).mean(axis=(1, 3))
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "astronaut.ppm")
with open(out, "wb") as f:
    f.write(b"P6\n128 72\n255\n")
    f.write(np.round(small).astype(np.uint8).tobytes())
