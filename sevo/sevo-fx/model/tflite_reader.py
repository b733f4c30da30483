"""A small reader of TFLite model files: just the tables and fields that the
person-segmentation network uses, read straight from the flatbuffer.

Field numbers are those of the TFLite schema's tables (each field's slot in
the vtable is 4 + 2 × its number). Unknown operators and option tables are
reported by the code that walks the graph, not here.
"""

import struct

import numpy as np
from flatbuffers import encode, number_types as N, packer
from flatbuffers.table import Table

# Builtin operator codes the network uses (from the schema's enum).
OPS = {
    0: "ADD", 1: "AVERAGE_POOL_2D", 2: "CONCATENATION", 3: "CONV_2D",
    4: "DEPTHWISE_CONV_2D", 6: "DEQUANTIZE", 14: "LOGISTIC", 17: "MAX_POOL_2D",
    18: "MUL", 19: "RELU", 21: "RELU6", 22: "RESHAPE", 23: "RESIZE_BILINEAR",
    32: "CUSTOM", 34: "PAD", 40: "MEAN", 41: "SUB", 67: "TRANSPOSE_CONV",
    117: "HARD_SWISH",
}

# Tensor element types.
FLOAT32, FLOAT16, INT32, UINT8, INT64 = 0, 1, 2, 3, 4
DTYPES = {FLOAT32: np.float32, FLOAT16: np.float16, INT32: np.int32, UINT8: np.uint8, INT64: np.int64}

# Fused activations of the option tables.
ACT_NONE, ACT_RELU, ACT_RELU_N1_TO_1, ACT_RELU6 = 0, 1, 2, 3
# Padding modes.
SAME, VALID = 0, 1


class _T:
    """One flatbuffer table with typed field reads by field number."""

    def __init__(self, buf, pos):
        self.t = Table(buf, pos)

    def _off(self, field):
        return self.t.Offset(4 + 2 * field)

    def scalar(self, field, flags, default=0):
        o = self._off(field)
        return self.t.Get(flags, o + self.t.Pos) if o else default

    def int32(self, field, default=0):
        return self.scalar(field, N.Int32Flags, default)

    def uint32(self, field, default=0):
        return self.scalar(field, N.Uint32Flags, default)

    def int8(self, field, default=0):
        return self.scalar(field, N.Int8Flags, default)

    def uint8(self, field, default=0):
        return self.scalar(field, N.Uint8Flags, default)

    def boolean(self, field, default=False):
        return bool(self.scalar(field, N.BoolFlags, default))

    def string(self, field):
        o = self._off(field)
        return self.t.String(o + self.t.Pos).decode() if o else ""

    def table(self, field):
        o = self._off(field)
        return _T(self.t.Bytes, self.t.Indirect(o + self.t.Pos)) if o else None

    def tables(self, field):
        o = self._off(field)
        if not o:
            return []
        start = self.t.Vector(o)
        return [_T(self.t.Bytes, self.t.Indirect(start + 4 * i)) for i in range(self.t.VectorLen(o))]

    def ints(self, field):
        o = self._off(field)
        if not o:
            return []
        return [int(v) for v in self.t.GetVectorAsNumpy(N.Int32Flags, o)]

    def raw(self, field):
        o = self._off(field)
        if not o:
            return b""
        start = self.t.Vector(o)
        return bytes(self.t.Bytes[start:start + self.t.VectorLen(o)])


class Tensor:
    def __init__(self, t, buffers):
        self.shape = t.ints(0)
        self.type = t.int8(1)
        self.name = t.string(3)
        data = buffers[t.uint32(2)]
        self.data = None
        if data:
            arr = np.frombuffer(data, dtype=DTYPES[self.type])
            self.data = arr.reshape(self.shape) if self.shape else arr.reshape(())


class Operator:
    def __init__(self, op, codes):
        self.code, self.custom = codes[op.uint32(0)]
        self.name = OPS.get(self.code, "builtin %d" % self.code)
        if self.code == 32:
            self.name = self.custom
        self.inputs = op.ints(1)
        self.outputs = op.ints(2)
        self.options_type = op.uint8(3)
        self.options = op.table(4)
        self.custom_options = op.raw(5)


class Model:
    """The first subgraph of a TFLite file: tensors with their constant
    data, the operators in execution order, the graph's inputs and outputs."""

    def __init__(self, data):
        if data[4:8] != b"TFL3":
            raise ValueError("not a TFLite model (no TFL3 identifier)")
        root = _T(data, encode.Get(packer.uoffset, data, 0))
        codes = []
        for c in root.tables(1):
            # The old byte-sized code field, or the newer 32-bit one for
            # operators beyond 127.
            code = max(c.int8(0), c.int32(3))
            codes.append((code, c.string(1)))
        buffers = [b.raw(0) for b in root.tables(4)]
        graphs = root.tables(2)
        if not graphs:
            raise ValueError("the model has no subgraph")
        g = graphs[0]
        self.tensors = [Tensor(t, buffers) for t in g.tables(0)]
        self.inputs = g.ints(1)
        self.outputs = g.ints(2)
        self.operators = [Operator(o, codes) for o in g.tables(3)]


def transpose_conv_params(raw):
    """The custom transposed convolution's options: padding, stride width,
    stride height as three native 32-bit integers."""
    padding, stride_w, stride_h = struct.unpack_from("<iii", raw)
    return padding, stride_w, stride_h
