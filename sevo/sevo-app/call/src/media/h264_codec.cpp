// OpenH264 behind the encoder and decoder of the call's pictures.
#include "sevo_app/call/h264.hpp"

#include <wels/codec_api.h>

#include <cstdio>
#include <cstring>

namespace sevo_app::call::media {

namespace {

// Wraps OpenH264 so that encode turns an I420 picture into H.264 bytes and decode turns such bytes
// back into three planes. Each create returns either a working object or an error text. The
// encoder object is made in create but configured inside the first encode, and initialised_
// records that for force_key_frame and the destructor. The decoder is configured in create already
// and keeps its state from unit to unit, so units have to reach decode in stream order.
std::string wels_error_text(int code) {
    return "chyba " + std::to_string(code);
}

} // namespace

core_base::Result<std::unique_ptr<H264Encoder>, std::string> H264Encoder::create(std::uint32_t width,
                                                                                std::uint32_t height,
                                                                                std::uint32_t bitrate) {
    // Accepts 3840×2160 lying or standing: 2160×3840 passes, while 3000×3000 fails both halves of
    // the test.
    const bool fits = (width <= 3840 && height <= 2160) || (width <= 2160 && height <= 3840);
    if (width == 0 || height == 0 || !fits)
        return core_base::err("velikost " + std::to_string(width) + "×" + std::to_string(height));
    // The library takes bit rates as int, and a larger value would not fit the casts in encode.
    if (bitrate > 0x7FFFFFFFu)
        return core_base::err(std::string("datový tok"));
    std::unique_ptr<H264Encoder> e(new H264Encoder);
    if (int r = WelsCreateSVCEncoder(&e->encoder_); r != 0 || e->encoder_ == nullptr)
        return core_base::err(wels_error_text(r));
    e->width_ = width;
    e->height_ = height;
    e->bitrate_ = bitrate;
    e->created_ = std::chrono::steady_clock::now();
    return e;
}

H264Encoder::~H264Encoder() {
    if (encoder_ != nullptr) {
        // Uninitialize pairs with InitializeExt, which has not succeeded if no frame was encoded;
        // WelsDestroySVCEncoder pairs with the creation and is needed either way.
        if (initialised_)
            encoder_->Uninitialize();
        WelsDestroySVCEncoder(encoder_);
    }
}

void H264Encoder::force_key_frame() {
    // A fresh encoder starts with a key frame anyway.
    if (initialised_)
        encoder_->ForceIntraFrame(true);
}

core_base::Result<std::vector<std::uint8_t>, std::string> H264Encoder::encode(const I420& frame) {
    // Chroma sides round up so that odd sizes keep their last column and row: 5×3 needs 15 + 2 · 3
    // · 2 = 27 bytes. The check below has to come before the plane pointers are formed, since they
    // are derived from these numbers alone.
    const std::size_t w = frame.width, h = frame.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    if (frame.width != width_ || frame.height != height_ || frame.bytes.size() < w * h + 2 * cw * ch)
        return core_base::err(std::string("snímek neodpovídá"));
    if (!initialised_) {
        SEncParamExt p;
        std::memset(&p, 0, sizeof p);
        // Has to run before the assignments below, because it fills the whole structure and would
        // overwrite them.
        if (int r = encoder_->GetDefaultParams(&p); r != 0)
            return core_base::err(wels_error_text(r));
        p.iUsageType = CAMERA_VIDEO_REAL_TIME;
        p.iPicWidth = int(width_);
        p.iPicHeight = int(height_);
        p.iTargetBitrate = int(bitrate_);
        p.iRCMode = RC_QUALITY_MODE;
        p.fMaxFrameRate = 30.0f;
        p.iTemporalLayerNum = 1;
        p.iSpatialLayerNum = 1;
        p.sSpatialLayers[0].iVideoWidth = int(width_);
        p.sSpatialLayers[0].iVideoHeight = int(height_);
        p.sSpatialLayers[0].fFrameRate = 30.0f;
        p.sSpatialLayers[0].iSpatialBitrate = int(bitrate_);
        p.sSpatialLayers[0].iMaxSpatialBitrate = int(bitrate_);
        p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
        p.sSpatialLayers[0].sSliceArgument.uiSliceNum = 1;
        p.iComplexityMode = MEDIUM_COMPLEXITY;
        // A key frame at least every 60 pictures, two seconds at 30 fps, besides those asked for
        // through force_key_frame.
        p.uiIntraPeriod = 60;
        p.eSpsPpsIdStrategy = CONSTANT_ID;
        // Lets the rate control leave out a picture to hold the bit rate; encode then returns an
        // empty vector.
        p.bEnableFrameSkip = true;
        p.iMaxQp = 51;
        p.iMinQp = 0;
        p.bEnableLongTermReference = false;
        p.iLtrMarkPeriod = 30;
        // 0: the encoder chooses how many threads it uses.
        p.iMultipleThreadIdc = 0;
        p.iLoopFilterDisableIdc = 0;
        p.bEnableDenoise = false;
        p.bEnableBackgroundDetection = true;
        p.bEnableAdaptiveQuant = true;
        p.bEnableSceneChangeDetect = true;
        if (int r = encoder_->InitializeExt(&p); r != 0)
            return core_base::err(wels_error_text(r));
        int level = 0;
        encoder_->SetOption(ENCODER_OPTION_TRACE_LEVEL, &level);
        int format = videoFormatI420;
        encoder_->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
        // Set only once InitializeExt has succeeded, so a failed setup is tried again with the
        // next frame.
        initialised_ = true;
    }
    SSourcePicture pic;
    std::memset(&pic, 0, sizeof pic);
    pic.iColorFormat = videoFormatI420;
    pic.iPicWidth = int(w);
    pic.iPicHeight = int(h);
    pic.iStride[0] = int(w);
    pic.iStride[1] = pic.iStride[2] = int(cw);
    // pData has no const, hence the cast. The Y, U and V planes lie back to back in frame.bytes.
    auto* base = const_cast<unsigned char*>(frame.bytes.data());
    pic.pData[0] = base;
    pic.pData[1] = base + w * h;
    pic.pData[2] = base + w * h + cw * ch;
    pic.uiTimeStamp = 0;
    SFrameBSInfo info;
    std::memset(&info, 0, sizeof info);
    if (int r = encoder_->EncodeFrame(&pic, &info); r != 0)
        return core_base::err(wels_error_text(r));
    std::vector<std::uint8_t> out;
    // A skipped picture is a success without bytes, which callers have to tell from an error.
    if (info.eFrameType == videoFrameTypeSkip || info.eFrameType == videoFrameTypeInvalid)
        return out;
    for (int l = 0; l < info.iLayerNum; ++l) {
        const SLayerBSInfo& layer = info.sLayerInfo[l];
        std::size_t bytes = 0;
        // The NAL units of a layer lie one after another in pBsBuf, so lengths of 12 and 8 make
        // one copy of 20 bytes. The buffer belongs to the encoder, which is why the bytes are
        // copied out before the next call.
        for (int n = 0; n < layer.iNalCount; ++n)
            bytes += std::size_t(layer.pNalLengthInByte[n]);
        out.insert(out.end(), layer.pBsBuf, layer.pBsBuf + bytes);
    }
    return out;
}

core_base::Result<std::unique_ptr<H264Decoder>, std::string> H264Decoder::create() {
    std::unique_ptr<H264Decoder> d(new H264Decoder);
    if (long r = WelsCreateDecoder(&d->decoder_); r != 0 || d->decoder_ == nullptr) {
        // Nulled so that the destructor, which runs as d goes out of scope, makes no calls on a
        // decoder whose creation failed.
        d->decoder_ = nullptr;
        return core_base::err(wels_error_text(int(r)));
    }
    SDecodingParam p;
    std::memset(&p, 0, sizeof p);
    p.sVideoProperty.eVideoBsType = VIDEO_BITSTREAM_DEFAULT;
    if (long r = d->decoder_->Initialize(&p); r != 0)
        return core_base::err(wels_error_text(int(r)));
    int level = 0;
    d->decoder_->SetOption(DECODER_OPTION_TRACE_LEVEL, &level);
    return d;
}

H264Decoder::~H264Decoder() {
    if (decoder_ != nullptr) {
        decoder_->Uninitialize();
        WelsDestroyDecoder(decoder_);
    }
}

H264Decoder::Outcome H264Decoder::decode(std::span<const std::uint8_t> unit, Picture& picture, std::string& error) {
    unsigned char* planes[3] = {nullptr, nullptr, nullptr};
    SBufferInfo info;
    std::memset(&info, 0, sizeof info);
    const DECODING_STATE r =
        decoder_->DecodeFrameNoDelay(unit.data(), int(unit.size()), planes, &info);
    // Looked at before the status, so a picture that arrives together with error flags is still
    // handed on. The planes stay the decoder's memory and hold only until its next call, so the
    // caller converts them first.
    if (info.iBufferStatus == 1 && planes[0] && planes[1] && planes[2]) {
        picture.y = planes[0];
        picture.u = planes[1];
        picture.v = planes[2];
        picture.y_stride = std::size_t(info.UsrData.sSystemBuffer.iStride[0]);
        picture.c_stride = std::size_t(info.UsrData.sSystemBuffer.iStride[1]);
        picture.width = std::uint32_t(info.UsrData.sSystemBuffer.iWidth);
        picture.height = std::uint32_t(info.UsrData.sSystemBuffer.iHeight);
        return Outcome::Picture;
    }
    if (r != dsErrorFree) {
        // The state is a set of flags and reads best in hex: 0x12 is 0x10 and 0x02 together.
        error = "stav 0x" + [&] {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%x", unsigned(r));
            return std::string(buf);
        }();
        return Outcome::Error;
    }
    return Outcome::NoPicture;
}

} // namespace sevo_app::call::media
