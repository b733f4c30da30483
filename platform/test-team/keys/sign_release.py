#!/usr/bin/python3
"""Signs a release manifest the way the release tool does, for tests only.

    sign_release.py KEY_FILE [MANIFEST_FILE] > release.json

KEY_FILE holds the hex of a raw Ed25519 private key. The manifest is read as
JSON; its canonical text is written here from the rules of the format (keys
in their fixed order, "min_version" only when present, "notes" only when not
empty, compact, non-ASCII and "/" unescaped), independently of the program
that checks it.
"""
import hashlib
import json
import sys

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey

TAG = b"sevo-release-v1"


def canonical(m):
    out = {}
    for key in ("product", "version", "channel", "published_at", "expires_at"):
        out[key] = m[key]
    if m.get("min_version") is not None:
        out["min_version"] = m["min_version"]
    out["files"] = [{k: f[k] for k in ("name", "sha256", "size", "target")} for f in m["files"]]
    if m.get("notes"):
        out["notes"] = m["notes"]
    return json.dumps(out, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def main():
    key = Ed25519PrivateKey.from_private_bytes(bytes.fromhex(open(sys.argv[1]).read().strip()))
    manifest = json.load(open(sys.argv[2]) if len(sys.argv) > 2 else sys.stdin)
    public = key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    signature = key.sign(TAG + b"\n" + canonical(manifest))
    release = {
        "manifest": manifest,
        "key_id": hashlib.sha256(public).hexdigest()[:16],
        "signature": signature.hex(),
    }
    sys.stdout.write(json.dumps(release, ensure_ascii=False, indent=2))


if __name__ == "__main__":
    main()
