#!/usr/bin/python3
"""An independent call member for the tests: it joins a room of the call
server, answers every offer made to it with aiortc and sends each member
back what it receives from it, voice and pictures.

    echo_member.py ws://127.0.0.1:PORT/ws/ROOM NAME

Prints "joined <id>" once welcomed and "answered <id>" for each answer;
ends when standard input closes. Candidates are gathered on 127.0.0.1 only:
nothing leaves the loopback. The WebSocket client is a small one of its own
(the call server speaks plain ws on loopback), so that the script needs
nothing beyond aiortc.
"""
import asyncio
import base64
import json
import os
import struct
import sys
import urllib.parse

from aioice import ice
from aiortc import RTCConfiguration, RTCPeerConnection, RTCSessionDescription
from aiortc.contrib.media import MediaRelay
from aiortc.sdp import candidate_from_sdp

# The agent otherwise gathers on every interface and leaves loopback out.
ice.get_host_addresses = lambda use_ipv4, use_ipv6: ["127.0.0.1"]


class Socket:
    """A WebSocket client for text messages."""

    def __init__(self, reader, writer):
        self.reader = reader
        self.writer = writer

    @classmethod
    async def connect(cls, url):
        parts = urllib.parse.urlsplit(url)
        if parts.scheme != "ws" or parts.hostname != "127.0.0.1":
            raise ValueError("only ws on 127.0.0.1")
        reader, writer = await asyncio.open_connection(parts.hostname, parts.port or 80)
        key = base64.b64encode(os.urandom(16)).decode()
        path = parts.path + ("?" + parts.query if parts.query else "")
        writer.write((f"GET {path} HTTP/1.1\r\nHost: {parts.netloc}\r\nUpgrade: websocket\r\n"
                      f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                      "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        await writer.drain()
        head = await reader.readuntil(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError(head.split(b"\r\n", 1)[0].decode(errors="replace"))
        return cls(reader, writer)

    async def _send(self, opcode, payload):
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            head = struct.pack("!BB", 0x80 | opcode, 0x80 | n)
        elif n < 1 << 16:
            head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, n)
        else:
            head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, n)
        body = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.writer.write(head + mask + body)
        await self.writer.drain()

    async def send(self, message):
        await self._send(1, json.dumps(message).encode())

    async def recv(self):
        """The next text message as JSON; None once the socket is closed."""
        message = b""
        while True:
            first, second = await self.reader.readexactly(2)
            n = second & 0x7F
            if n == 126:
                (n,) = struct.unpack("!H", await self.reader.readexactly(2))
            elif n == 127:
                (n,) = struct.unpack("!Q", await self.reader.readexactly(8))
            mask = await self.reader.readexactly(4) if second & 0x80 else None
            payload = await self.reader.readexactly(n)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            opcode = first & 0x0F
            if opcode == 8:
                return None
            if opcode == 9:
                await self._send(10, payload)
                continue
            if opcode in (0, 1):
                message += payload
                if first & 0x80:
                    return json.loads(message)


class Member:
    def __init__(self, socket):
        self.socket = socket
        self.connections = {}  # peer id → its connection
        self.early = {}        # peer id → candidates that came before its offer
        self.relay = MediaRelay()

    async def on_signal(self, peer, data):
        if "description" in data:
            d = data["description"]
            if d.get("type") != "offer":
                return
            pc = RTCPeerConnection(RTCConfiguration(iceServers=[]))
            self.connections[peer] = pc

            @pc.on("track")
            def on_track(track):
                pc.addTrack(self.relay.subscribe(track))

            await pc.setRemoteDescription(RTCSessionDescription(sdp=d["sdp"], type="offer"))
            for c in self.early.pop(peer, []):
                await self.add_candidate(pc, c)
            # The answer carries every candidate: this side does not trickle.
            await pc.setLocalDescription(await pc.createAnswer())
            answer = pc.localDescription
            await self.socket.send({"t": "signal", "to": peer,
                                    "data": {"description": {"type": answer.type, "sdp": answer.sdp}}})
            print(f"answered {peer}", flush=True)
        elif "candidate" in data:
            pc = self.connections.get(peer)
            if pc is None or pc.remoteDescription is None:
                self.early.setdefault(peer, []).append(data["candidate"])
            else:
                await self.add_candidate(pc, data["candidate"])

    @staticmethod
    async def add_candidate(pc, c):
        text = c.get("candidate") or ""
        if text.startswith("candidate:"):
            text = text[len("candidate:"):]
        if not text:
            return
        candidate = candidate_from_sdp(text)
        candidate.sdpMid = c.get("sdpMid")
        candidate.sdpMLineIndex = c.get("sdpMLineIndex")
        await pc.addIceCandidate(candidate)

    async def run(self):
        while True:
            message = await self.socket.recv()
            if message is None:
                return
            t = message.get("t")
            if t == "welcome":
                print(f"joined {message['you']}", flush=True)
            elif t == "signal":
                await self.on_signal(message["from"], message.get("data") or {})
            elif t == "peer-left":
                pc = self.connections.pop(message.get("id"), None)
                if pc:
                    await pc.close()

    async def close(self):
        for pc in self.connections.values():
            await pc.close()


async def main():
    url, name = sys.argv[1], sys.argv[2]
    socket = await Socket.connect(url)
    await socket.send({"t": "join", "name": name})
    member = Member(socket)
    loop = asyncio.get_running_loop()
    stdin_closed = loop.run_in_executor(None, sys.stdin.read)
    running = asyncio.ensure_future(member.run())
    await asyncio.wait([running, stdin_closed], return_when=asyncio.FIRST_COMPLETED)
    running.cancel()
    await member.close()


asyncio.run(main())
