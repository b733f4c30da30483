#!/usr/bin/python3
"""Converts the pinned person-segmentation network from TFLite to the ONNX
model that the background effects embed.

    tflite_to_onnx.py <in.tflite> <out.onnx>

The TFLite graph works on NHWC tensors; the ONNX graph is laid out NCHW
throughout, so every weight is transposed once here and no Transpose node is
needed at run time. The half-precision weights (each behind a Dequantize
operator) become single-precision initialisers. The input is named
"pixel_values" [1, 3, 144, 256] (RGB, 0 to 1) and the output "alphas"
[1, 1, 144, 256] (person weight after a sigmoid).

Only the operators this network uses are known; any other stops the
conversion with its name, so a changed network cannot slip through half
converted.
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tflite_reader as R  # noqa: E402

OPSET = 14


def same_pads(size, kernel, stride, dilation=1):
    """Begin and end padding of one axis for TFLite's SAME padding."""
    out = (size + stride - 1) // stride
    effective = (kernel - 1) * dilation + 1
    total = max((out - 1) * stride + effective - size, 0)
    return total // 2, total - total // 2


class Converter:
    def __init__(self, model):
        self.m = model
        self.nodes = []
        self.inits = []
        self.names = {}
        self.consts = {}
        self.count = 0
        self.no_roi = self.no_scales = None

    def fresh(self, base):
        self.count += 1
        return "%s_%d" % (base, self.count)

    def const(self, idx):
        """A constant tensor's values (as float32 for float data), following
        a Dequantize back to its half-precision source."""
        if idx in self.consts:
            return self.consts[idx]
        t = self.m.tensors[idx]
        if t.data is None:
            raise ValueError("tensor %s is not constant" % t.name)
        return t.data.astype(np.float32) if t.type in (R.FLOAT16, R.FLOAT32) else t.data

    def init(self, base, array):
        name = self.fresh(base)
        self.inits.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def name(self, idx):
        return self.names[idx]

    def node(self, op, inputs, out_idx=None, **attrs):
        out = self.fresh(op.lower()) if out_idx is None else self.fresh("t")
        self.nodes.append(helper.make_node(op, inputs, [out], **attrs))
        if out_idx is not None:
            self.names[out_idx] = out
        return out

    def activation(self, value, code, out_idx):
        if code == R.ACT_NONE:
            self.names[out_idx] = value
            return
        if code == R.ACT_RELU:
            self.node("Relu", [value], out_idx)
        elif code == R.ACT_RELU6:
            lo = self.init("zero", np.array(0, np.float32))
            hi = self.init("six", np.array(6, np.float32))
            self.node("Clip", [value, lo, hi], out_idx)
        else:
            raise ValueError("fused activation %d is not handled" % code)

    def conv(self, op, depthwise):
        x, w_idx, b_idx = op.inputs
        o = op.options
        # Conv2DOptions: padding, stride_w, stride_h, activation, dilation w, h;
        # DepthwiseConv2DOptions has depth_multiplier before the activation.
        padding, stride_w, stride_h = o.int8(0), o.int32(1), o.int32(2)
        if depthwise:
            act, dil_w, dil_h = o.int8(4), o.int32(5, 1), o.int32(6, 1)
        else:
            act, dil_w, dil_h = o.int8(3), o.int32(4, 1), o.int32(5, 1)
        w = self.const(w_idx)
        in_shape = self.m.tensors[x].shape
        if depthwise:
            # [1, kh, kw, C × m] to [C × m, 1, kh, kw], one group per input channel.
            weights = w.transpose(3, 0, 1, 2)
            group = in_shape[3]
        else:
            weights = w.transpose(0, 3, 1, 2)  # OHWI to OIHW
            group = 1
        kh, kw = weights.shape[2], weights.shape[3]
        if padding == R.SAME:
            top, bottom = same_pads(in_shape[1], kh, stride_h, dil_h)
            left, right = same_pads(in_shape[2], kw, stride_w, dil_w)
        else:
            top = bottom = left = right = 0
        out = self.node("Conv", [self.name(x), self.init("w", weights), self.init("b", self.const(b_idx))],
                        kernel_shape=[kh, kw], strides=[stride_h, stride_w], dilations=[dil_h, dil_w],
                        pads=[top, left, bottom, right], group=group)
        self.activation(out, act, op.outputs[0])

    def transpose_conv_bias(self, op):
        x, w_idx, b_idx = op.inputs
        padding, stride_w, stride_h = R.transpose_conv_params(op.custom_options)
        # Its padding enum counts from 1 (same) and 2 (valid).
        w = self.const(w_idx)  # [O, kh, kw, I]
        weights = w.transpose(3, 0, 1, 2)  # to [I, O, kh, kw]
        kh, kw = weights.shape[2], weights.shape[3]
        in_shape = self.m.tensors[x].shape
        out_shape = self.m.tensors[op.outputs[0]].shape
        pads = [0, 0, 0, 0]
        if padding == 1:
            total_h = max((in_shape[1] - 1) * stride_h + kh - out_shape[1], 0)
            total_w = max((in_shape[2] - 1) * stride_w + kw - out_shape[2], 0)
            pads = [total_h // 2, total_w // 2, total_h - total_h // 2, total_w - total_w // 2]
        elif padding != 2:
            raise ValueError("transposed convolution padding %d is not handled" % padding)
        self.node("ConvTranspose", [self.name(x), self.init("w", weights), self.init("b", self.const(b_idx))],
                  op.outputs[0], kernel_shape=[kh, kw], strides=[stride_h, stride_w], pads=pads)

    def binary(self, op, onnx_op):
        a, b = op.inputs
        out = self.node(onnx_op, [self.name(a), self.name(b)])
        self.activation(out, op.options.int8(0) if op.options else 0, op.outputs[0])

    def mean(self, op):
        x, axes_idx = op.inputs
        axes = sorted(int(v) for v in self.const(axes_idx).reshape(-1))
        keep = op.options.boolean(0) if op.options else False
        if axes != [1, 2] or not keep:
            raise ValueError("a mean over axes %s (keep %s) is not handled" % (axes, keep))
        # A mean over height and width that keeps them is a global average pool.
        self.node("GlobalAveragePool", [self.name(x)], op.outputs[0])

    def resize(self, op):
        x, size_idx = op.inputs
        o = op.options
        align, half = o.boolean(2), o.boolean(3)
        if align:
            raise ValueError("resizes with aligned corners are not handled")
        h, w = (int(v) for v in self.const(size_idx).reshape(-1))
        n, _, _, c = self.m.tensors[x].shape
        # Sizes are given, so the region and the scales are empty; one pair
        # serves every resize.
        if self.no_roi is None:
            self.no_roi = self.init("roi", np.zeros(0, np.float32))
            self.no_scales = self.init("scales", np.zeros(0, np.float32))
        roi, scales = self.no_roi, self.no_scales
        sizes = self.init("sizes", np.array([n, c, h, w], np.int64))
        self.node("Resize", [self.name(x), roi, scales, sizes], op.outputs[0], mode="linear",
                  coordinate_transformation_mode="half_pixel" if half else "asymmetric")

    def convert(self):
        m = self.m
        if len(m.inputs) != 1 or len(m.outputs) != 1:
            raise ValueError("expected one input and one output")
        in_t, out_t = m.tensors[m.inputs[0]], m.tensors[m.outputs[0]]
        n, h, w, c = in_t.shape
        self.names[m.inputs[0]] = "pixel_values"
        for op in m.operators:
            if op.name == "DEQUANTIZE":
                src = m.tensors[op.inputs[0]]
                if src.data is None:
                    raise ValueError("a dequantize of a computed tensor is not handled")
                self.consts[op.outputs[0]] = src.data.astype(np.float32)
            elif op.name == "CONV_2D":
                self.conv(op, depthwise=False)
            elif op.name == "DEPTHWISE_CONV_2D":
                self.conv(op, depthwise=True)
            elif op.name == "Convolution2DTransposeBias":
                self.transpose_conv_bias(op)
            elif op.name == "HARD_SWISH":
                self.node("HardSwish", [self.name(op.inputs[0])], op.outputs[0])
            elif op.name == "RELU":
                self.node("Relu", [self.name(op.inputs[0])], op.outputs[0])
            elif op.name == "LOGISTIC":
                self.node("Sigmoid", [self.name(op.inputs[0])], op.outputs[0])
            elif op.name == "ADD":
                self.binary(op, "Add")
            elif op.name == "MUL":
                self.binary(op, "Mul")
            elif op.name == "MEAN":
                self.mean(op)
            elif op.name == "RESIZE_BILINEAR":
                self.resize(op)
            else:
                raise ValueError("operator %s is not handled" % op.name)
        # The graph's last node writes the output under its ONNX name.
        last = self.nodes[-1]
        if last.output[0] != self.names[m.outputs[0]]:
            raise ValueError("the output is not written by the last operator")
        last.output[0] = "alphas"
        on, oh, ow, oc = out_t.shape
        graph = helper.make_graph(
            self.nodes, "main_graph",
            [helper.make_tensor_value_info("pixel_values", TensorProto.FLOAT, [n, c, h, w])],
            [helper.make_tensor_value_info("alphas", TensorProto.FLOAT, [on, oc, oh, ow])],
            initializer=self.inits)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                  producer_name="sevo-fx")
        # The newest IR version that this ONNX library writes and checks.
        model.ir_version = onnx.IR_VERSION
        onnx.checker.check_model(model)
        return model


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: tflite_to_onnx.py <in.tflite> <out.onnx>\n")
        return 2
    with open(argv[1], "rb") as f:
        model = Converter(R.Model(f.read())).convert()
    data = model.SerializeToString()
    tmp = argv[2] + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
