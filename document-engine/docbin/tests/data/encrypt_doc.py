#!/usr/bin/env python3
"""Writes a password-protected copy of a Word 97-2003 document.

    encrypt_doc.py rc4|cryptoapi DOC PASSWORD OUT

The copy is made the way the Office document cryptography format describes
for binary Word files: the encryption header goes to the start of the table
stream (every table offset of the FIB moves by its length), the FIB gets its
encrypted flag and the header's length, and the streams are encrypted in
512-byte blocks with RC4, a fresh key per block: MD5 of the truncated hash
for "rc4" (header 1.1), SHA-1 of the salted password hash for "cryptoapi"
(header 2.2, a 128-bit key). The first 68 bytes of the WordDocument stream
and the header stay as they are. The compound file is written by the small
writer of the Word package fixtures.

After writing, msoffcrypto-tool decrypts the copy and every stream must come
back as the plaintext made here (the FIB's flag and key field aside); otherwise the script
fails, so a fixture it writes is one another program reads too.
"""
import hashlib
import io
import os
import struct
import sys

import msoffcrypto
import olefile
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "core", "core-cfb", "testing"))
from encrypt_fixture import write_cfb  # noqa: E402


def rc4(key, data):
    return Cipher(algorithms.ARC4(key), mode=None).encryptor().update(data)


def block_keys_rc4(password, salt):
    h0 = hashlib.md5(password.encode("utf-16-le")).digest()[:5]
    trunc = hashlib.md5((h0 + salt) * 16).digest()[:5]
    return lambda block: hashlib.md5(trunc + struct.pack("<I", block)).digest()


def block_keys_cryptoapi(password, salt, key_bytes):
    base = hashlib.sha1(salt + password.encode("utf-16-le")).digest()

    def key(block):
        k = hashlib.sha1(base + struct.pack("<I", block)).digest()[:key_bytes]
        return k.ljust(16, b"\0") if key_bytes == 5 else k
    return key


def encrypt_blocks(data, key_of):
    out = bytearray()
    for i in range(0, len(data), 512):
        out += rc4(key_of(i // 512), data[i:i + 512])
    return bytes(out)


def header(kind, password):
    salt = os.urandom(16)
    verifier = os.urandom(16)
    if kind == "rc4":
        keys = block_keys_rc4(password, salt)
        enc = rc4(keys(0), verifier + hashlib.md5(verifier).digest())
        return struct.pack("<HH", 1, 1) + salt + enc, keys
    csp = "Microsoft Enhanced Cryptographic Provider v1.0\0".encode("utf-16-le")
    body = struct.pack("<IIIIIIII", 0x04, 0, 0x6801, 0x8004, 128, 1, 0, 0) + csp
    keys = block_keys_cryptoapi(password, salt, 16)
    enc = rc4(keys(0), verifier + hashlib.sha1(verifier).digest())
    head = struct.pack("<HHII", 2, 2, 0x04, len(body)) + body
    return head + struct.pack("<I", 16) + salt + enc[:16] + struct.pack("<I", 20) + enc[16:], keys


def main():
    kind, src, password, out = sys.argv[1:5]
    ole = olefile.OleFileIO(src)
    streams = {"/".join(p): ole.openstream(p).read() for p in ole.listdir(streams=True, storages=False)}
    wd = bytearray(streams["WordDocument"])
    table_name = "1Table" if struct.unpack_from("<H", wd, 10)[0] & 0x0200 else "0Table"
    head, keys = header(kind, password)
    # Every table offset of the FIB moves behind the header.
    cb = struct.unpack_from("<H", wd, 152)[0]
    for k in range(cb):
        at = 154 + 8 * k
        fc, lcb = struct.unpack_from("<II", wd, at)
        if lcb:
            struct.pack_into("<I", wd, at, fc + len(head))
    flags = struct.unpack_from("<H", wd, 10)[0] | 0x0100
    struct.pack_into("<H", wd, 10, flags)
    struct.pack_into("<I", wd, 14, len(head))
    plain = dict(streams)
    plain["WordDocument"] = bytes(wd)
    plain[table_name] = head + streams[table_name]
    enc = dict(plain)
    w = encrypt_blocks(plain["WordDocument"], keys)
    enc["WordDocument"] = plain["WordDocument"][:68] + w[68:]
    t = encrypt_blocks(plain[table_name], keys)
    enc[table_name] = head + t[len(head):]
    if "Data" in plain:
        enc["Data"] = encrypt_blocks(plain["Data"], keys)
    data = write_cfb(sorted(enc.items()))
    # The peer must read it back to the plaintext.
    f = msoffcrypto.OfficeFile(io.BytesIO(data))
    f.load_key(password=password)
    dec = io.BytesIO()
    f.decrypt(dec)
    back = olefile.OleFileIO(io.BytesIO(dec.getvalue()))
    for name in ("WordDocument", table_name, "Data"):
        if name not in plain:
            continue
        got = back.openstream(name).read()
        want = plain[name]
        if name == "WordDocument":
            # The reader clears the encrypted flag and the header's length.
            got, want = got[:10] + got[18:], want[:10] + want[18:]
        if name == table_name:
            got, want = got[len(head):], want[len(head):]
        if got != want:
            sys.exit(f"msoffcrypto-tool reads {name} differently")
    with open(out, "wb") as fh:
        fh.write(data)


if __name__ == "__main__":
    main()
