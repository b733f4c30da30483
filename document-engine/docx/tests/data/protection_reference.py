#!/usr/bin/env python3
"""The reference values of the protection tests, computed apart from the engine.

    protection_reference.py

Written from the public description of the two hashes: the legacy Word
password hash (the published initial-code and encryption-matrix tables; each
matrix row is checked to be the doubling sequence it must be), and the
iterated digest H0 = hash(salt + password as UTF-16LE), H(i+1) = hash(Hi +
i as 32-bit little-endian). Prints the values that crypt_test.cpp holds.
"""
import hashlib, base64, struct
IC = [0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3]
M = [
 [0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09],
 [0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF],
 [0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0],
 [0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40],
 [0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5],
 [0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A],
 [0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9],
 [0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0],
 [0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC],
 [0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10],
 [0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168],
 [0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C],
 [0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD],
 [0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC],
 [0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4]]
# each row doubles in GF(2^16) with 0x1021
for r in M:
    for a, b in zip(r, r[1:]):
        n = (a << 1) & 0xFFFF
        if a & 0x8000: n ^= 0x1021
        assert n == b, (hex(a), hex(b))
def legacy(pw):
    if pw.startswith("\ufeff"): pw = pw[1:]
    units = pw.encode("utf-16-le")
    bs = []
    for i in range(0, len(units), 2):
        lo, hi = units[i], units[i+1]
        bs.append(lo if lo else hi)
    bs = bs[:15]
    n = len(bs)
    if n == 0: return "00000000"
    high = IC[n-1]
    for i, b in enumerate(bs):
        for bit in range(7):
            if b & (1 << bit):
                high ^= M[15 - n + i][bit]
    low = 0
    rot = lambda v: ((v >> 14) & 1) | ((v << 1) & 0x7FFF)
    for b in reversed(bs):
        low = rot(low) ^ b
    low = rot(low) ^ n ^ 0xCE4B
    key = (high << 16) | low
    return "".join("%02X" % ((key >> (8*i)) & 0xFF) for i in range(4))
def digest(alg, salt, pw, n):
    h = hashlib.new(alg, salt + pw.encode("utf-16-le")).digest()
    for i in range(n):
        h = hashlib.new(alg, h + struct.pack("<I", i)).digest()
    return h
salt = bytes(range(16))
print("salt", base64.b64encode(salt).decode())
for pw in ["", "a", "Password1", "heslo", "Žluťoučký kůň", "\ufeffabc", "abcdefghijklmnopqrst", "abcdefghijklmno"]:
    print(repr(pw), legacy(pw))
for alg, pw, n in [("sha512", "heslo", 100000), ("sha256", "Žluťoučký kůň", 1000), ("sha1", "x", 0)]:
    print(alg, pw, n, base64.b64encode(digest(alg, salt, pw, n)).decode())
for alg, pw, n in [("sha1", "Password1", 100000), ("sha512", "heslo", 50)]:
    print("legacy", alg, pw, n, base64.b64encode(digest(alg, salt, legacy(pw), n)).decode())
print("nosalt sha1 x 0", base64.b64encode(digest("sha1", b"", "x", 0)).decode())
