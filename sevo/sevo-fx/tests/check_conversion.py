#!/usr/bin/python3
"""Checks the embedded ONNX network against the TFLite network it was
converted from: the TFLite graph is run here operator by operator in NumPy
(NHWC, as TFLite lays it out), the embedded model by the library's own
engine (the sevo-fx-mask tool), both on the same frame, and the two person
masks must agree.

    check_conversion.py <network.tflite> <sevo-fx-mask>

The frame is the astronaut photograph of scikit-image (public domain),
its top 512 × 288 halved to the network's 256 × 144, so that the library
feeds the network each byte / 255 without resampling.
"""

import os
import subprocess
import sys
import tempfile

import numpy as np
from skimage import data

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "model"))
import tflite_reader as R  # noqa: E402

# The largest difference of one person weight (0 to 1) allowed between the
# two runs: both are single precision, in different orders of summation.
TOLERANCE = 2e-3


def activation(x, code):
    if code == R.ACT_NONE:
        return x
    if code == R.ACT_RELU:
        return np.maximum(x, 0)
    if code == R.ACT_RELU6:
        return np.clip(x, 0, 6)
    raise ValueError("fused activation %d" % code)


def pad_same(x, kh, kw, sh, sw, dh=1, dw=1):
    _, h, w, _ = x.shape

    def amount(size, k, s, d):
        out = -(-size // s)
        total = max((out - 1) * s + (k - 1) * d + 1 - size, 0)
        return total // 2, total - total // 2

    return np.pad(x, ((0, 0), amount(h, kh, sh, dh), amount(w, kw, sw, dw), (0, 0)))


def conv2d(x, w, b, padding, sh, sw, dh, dw, depthwise):
    # w: [O, kh, kw, I] for a convolution, [1, kh, kw, C] for a depthwise one.
    _, kh, kw, _ = w.shape
    if padding == R.SAME:
        x = pad_same(x, kh, kw, sh, sw, dh, dw)
    n, h, wd, c = x.shape
    oh = (h - (kh - 1) * dh - 1) // sh + 1
    ow = (wd - (kw - 1) * dw - 1) // sw + 1
    out = np.zeros((n, oh, ow, w.shape[0] if not depthwise else w.shape[3]), np.float32)
    for i in range(kh):
        for j in range(kw):
            patch = x[:, i * dh:i * dh + (oh - 1) * sh + 1:sh, j * dw:j * dw + (ow - 1) * sw + 1:sw, :]
            if depthwise:
                out += patch * w[0, i, j, :]
            else:
                out += patch @ w[:, i, j, :].T
    return out + b


def transpose_conv(x, w, b, padding, sh, sw, out_shape):
    # w: [O, kh, kw, I]; every input pixel spreads over a kh × kw patch.
    n, h, wd, _ = x.shape
    o, kh, kw, _ = w.shape
    full = np.zeros((n, (h - 1) * sh + kh, (wd - 1) * sw + kw, o), np.float32)
    for i in range(kh):
        for j in range(kw):
            full[:, i:i + (h - 1) * sh + 1:sh, j:j + (wd - 1) * sw + 1:sw, :] += x @ w[:, i, j, :].T
    th, tw = full.shape[1] - out_shape[0], full.shape[2] - out_shape[1]
    if padding != 1:
        th = tw = 0
    top, left = th // 2, tw // 2
    return full[:, top:top + out_shape[0], left:left + out_shape[1], :] + b


def resize_bilinear(x, oh, ow, half_pixel):
    _, h, w, _ = x.shape

    def taps(out, size):
        scale = size / out
        pos = np.arange(out, dtype=np.float32)
        src = (pos + 0.5) * scale - 0.5 if half_pixel else pos * scale
        lo = np.floor(src)
        frac = (src - lo).astype(np.float32)
        i0 = np.clip(lo, 0, size - 1).astype(int)
        i1 = np.clip(np.ceil(src), 0, size - 1).astype(int)
        return i0, i1, frac

    y0, y1, fy = taps(oh, h)
    x0, x1, fx = taps(ow, w)
    top = x[:, y0][:, :, x0] * (1 - fx)[None, None, :, None] + x[:, y0][:, :, x1] * fx[None, None, :, None]
    bottom = x[:, y1][:, :, x0] * (1 - fx)[None, None, :, None] + x[:, y1][:, :, x1] * fx[None, None, :, None]
    return top * (1 - fy)[None, :, None, None] + bottom * fy[None, :, None, None]


def run_tflite(model, frame):
    values = {model.inputs[0]: frame}

    def get(i):
        if i in values:
            return values[i]
        t = model.tensors[i]
        return t.data.astype(np.float32) if t.type in (R.FLOAT16, R.FLOAT32) else t.data

    for op in model.operators:
        ins = [get(i) for i in op.inputs]
        o = op.options
        if op.name == "DEQUANTIZE":
            out = ins[0].astype(np.float32)
        elif op.name in ("CONV_2D", "DEPTHWISE_CONV_2D"):
            dw = op.name == "DEPTHWISE_CONV_2D"
            act = o.int8(4 if dw else 3)
            dil_w, dil_h = (o.int32(5, 1), o.int32(6, 1)) if dw else (o.int32(4, 1), o.int32(5, 1))
            out = activation(conv2d(ins[0], ins[1], ins[2], o.int8(0), o.int32(2), o.int32(1), dil_h, dil_w, dw),
                             act)
        elif op.name == "Convolution2DTransposeBias":
            padding, sw, sh = R.transpose_conv_params(op.custom_options)
            out = transpose_conv(ins[0], ins[1], ins[2], padding, sh, sw, model.tensors[op.outputs[0]].shape[1:3])
        elif op.name == "HARD_SWISH":
            out = ins[0] * np.clip(ins[0] + 3, 0, 6) / 6
        elif op.name == "RELU":
            out = np.maximum(ins[0], 0)
        elif op.name == "LOGISTIC":
            out = 0.5 * (1 + np.tanh(ins[0] / 2))
        elif op.name == "ADD":
            out = activation(ins[0] + ins[1], o.int8(0))
        elif op.name == "MUL":
            out = activation(ins[0] * ins[1], o.int8(0))
        elif op.name == "MEAN":
            out = ins[0].mean(axis=tuple(int(a) for a in ins[1].reshape(-1)), keepdims=o.boolean(0))
        elif op.name == "RESIZE_BILINEAR":
            oh, ow = (int(v) for v in ins[1].reshape(-1))
            out = resize_bilinear(ins[0], oh, ow, o.boolean(3))
        else:
            raise ValueError("operator %s" % op.name)
        values[op.outputs[0]] = out.astype(np.float32)
    return values[model.outputs[0]]


def main(argv):
    tflite_path, tool = argv[1], argv[2]
    with open(tflite_path, "rb") as f:
        model = R.Model(f.read())
    # The top 288 rows of the 512 × 512 photograph, averaged 2 × 2.
    photo = data.astronaut()[:288].astype(np.float32)
    frame = ((photo[0::2, 0::2] + photo[1::2, 0::2] + photo[0::2, 1::2] + photo[1::2, 1::2]) / 4)
    frame = np.round(frame).astype(np.uint8)
    assert frame.shape == (144, 256, 3)

    expected = run_tflite(model, frame[None].astype(np.float32) / 255).reshape(144, 256)
    with tempfile.TemporaryDirectory() as tmp:
        rgb, out = os.path.join(tmp, "frame.rgb"), os.path.join(tmp, "mask.f32")
        frame.tofile(rgb)
        subprocess.run([tool, rgb, "256", "144", out], check=True)
        got = np.fromfile(out, dtype="<f4")
    if got.size != 144 * 256:
        print("the embedded model gave %d values, not %d" % (got.size, 144 * 256))
        return 1
    got = got.reshape(144, 256)
    diff = np.abs(got - expected)
    print("largest difference %.2e, mean %.2e; person share %.3f (TFLite) %.3f (embedded)"
          % (diff.max(), diff.mean(), (expected > 0.5).mean(), (got > 0.5).mean()))
    # The comparison means something only if the frame has both person and
    # background in it.
    if not 0.1 < (expected > 0.5).mean() < 0.9:
        print("the TFLite run does not separate the person from the background")
        return 1
    if diff.max() > TOLERANCE:
        y, x = np.unravel_index(diff.argmax(), diff.shape)
        print("at row %d column %d: TFLite %.5f, embedded %.5f" % (y, x, expected[y, x], got[y, x]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
