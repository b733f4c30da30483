#!/usr/bin/python3
"""An independent WebRTC peer for the tests: it answers one offer and sends
back what it receives, audio and video.

    echo_peer.py < offer.json

Reads one JSON line {"type": "offer", "sdp": ..., "candidates": [...]} from
standard input, prints one JSON line {"type": "answer", "sdp": ...,
"candidates": [...]} and echoes the media until standard input closes.
Candidates are gathered on 127.0.0.1 only: nothing leaves the loopback.
"""
import asyncio
import json
import sys

from aioice import ice
from aiortc import RTCConfiguration, RTCPeerConnection, RTCSessionDescription
from aiortc.contrib.media import MediaRelay
from aiortc.sdp import candidate_from_sdp

# The agent otherwise gathers on every interface and leaves loopback out.
ice.get_host_addresses = lambda use_ipv4, use_ipv6: ["127.0.0.1"]


async def add_candidates(pc, description):
    for c in description.get("candidates", []):
        text = c["candidate"]
        if text.startswith("candidate:"):
            text = text[len("candidate:"):]
        candidate = candidate_from_sdp(text)
        candidate.sdpMid = c.get("sdpMid")
        candidate.sdpMLineIndex = c.get("sdpMLineIndex")
        await pc.addIceCandidate(candidate)


def print_description(pc):
    sdp = pc.localDescription.sdp
    mid = None
    candidates = []
    for row in sdp.splitlines():
        if row.startswith("a=mid:") and mid is None:
            mid = row[len("a=mid:"):]
        elif row.startswith("a=candidate:"):
            candidates.append({"candidate": row[2:], "sdpMid": mid, "sdpMLineIndex": 0})
    print(json.dumps({"type": pc.localDescription.type, "sdp": sdp, "candidates": candidates}), flush=True)


async def main():
    loop = asyncio.get_running_loop()
    # No STUN or TURN server: host candidates on loopback only.
    pc = RTCPeerConnection(RTCConfiguration(iceServers=[]))
    relay = MediaRelay()

    @pc.on("track")
    def on_track(track):
        pc.addTrack(relay.subscribe(track))

    offer = json.loads(await loop.run_in_executor(None, sys.stdin.readline))
    await pc.setRemoteDescription(RTCSessionDescription(sdp=offer["sdp"], type=offer["type"]))
    await add_candidates(pc, offer)
    await pc.setLocalDescription(await pc.createAnswer())
    print_description(pc)

    await loop.run_in_executor(None, sys.stdin.read)
    await pc.close()


asyncio.run(main())
