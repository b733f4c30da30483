// The person-matting network: the embedded ONNX model run by OpenCV's dnn
// module, and the process's one lazily loaded copy.
#include "sevo_fx/background.hpp"

#include "core_base/thread.hpp"
#include "embedded.hpp"
#include "sampling.hpp"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <variant>

namespace sevo_fx::background {

namespace {

constexpr int MODEL_W = int(Model::MASK_WIDTH), MODEL_H = int(Model::MASK_HEIGHT);
constexpr const char* INPUT_NAME = "pixel_values";
constexpr const char* OUTPUT_NAME = "alphas";

// One runnable network. A dnn network keeps its working blobs inside, so
// one instance serves one run at a time.
std::unique_ptr<cv::dnn::Net> build_net() {
    // The network is small: OpenCV's worker pool takes a third off a run
    // with every core of the machine, cores that the encoders and the rest
    // of the call need more. Runs stay on the calling thread.
    static std::once_flag single;
    std::call_once(single, [] { cv::setNumThreads(0); });
    const std::string_view bytes = embedded::person_model();
    auto net = std::make_unique<cv::dnn::Net>(cv::dnn::readNetFromONNX(bytes.data(), bytes.size()));
    net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    net->setInputShape(INPUT_NAME, {1, 3, MODEL_H, MODEL_W});
    return net;
}

cv::Mat input_blob() {
    const int shape[] = {1, 3, MODEL_H, MODEL_W};
    return cv::Mat(4, shape, CV_32F);
}

Model::MaskResult run(cv::dnn::Net& net, const cv::Mat& input) {
    net.setInput(input, INPUT_NAME);
    cv::Mat out = net.forward(OUTPUT_NAME);
    if (out.depth() != CV_32F)
        return core_base::err(std::string("the model's output is not 32-bit float"));
    if (!out.isContinuous())
        out = out.clone();
    const float* p = out.ptr<float>();
    return std::vector<float>(p, p + out.total());
}

} // namespace

// Either the network with a pool of idle instances (one is built for each
// run that finds none idle, so runs on several threads do not wait for each
// other), or a function that stands in for it.
struct Model::Plan {
    MaskFunction function;
    mutable std::mutex mutex;
    mutable std::vector<std::unique_ptr<cv::dnn::Net>> idle;
};

core_base::Result<Model, std::string> Model::load() {
    try {
        auto plan = std::make_shared<Plan>();
        auto net = build_net();
        // A first run lays out the layers and their buffers, so that the
        // load finds a network the engine cannot run and the first frame
        // does not pay for it.
        cv::Mat zeros = input_blob();
        zeros = 0.0f;
        auto out = run(*net, zeros);
        if (!out)
            return core_base::err("model pozadí: " + out.error());
        plan->idle.push_back(std::move(net));
        Model m;
        m.plan_ = std::move(plan);
        return m;
    } catch (const cv::Exception& e) {
        return core_base::err(std::string("model pozadí: ") + e.what());
    } catch (const std::exception& e) {
        return core_base::err(std::string("model pozadí: ") + e.what());
    }
}

Model Model::from_function(MaskFunction masks) {
    auto plan = std::make_shared<Plan>();
    plan->function = std::move(masks);
    Model m;
    m.plan_ = std::move(plan);
    return m;
}

std::string_view Model::licence() {
    return embedded::person_model_licence();
}

Model::MaskResult Model::mask(std::span<const std::uint8_t> rgb, unsigned width, unsigned height) const {
    if (!plan_)
        return core_base::err(std::string("no model"));
    if (plan_->function)
        return plan_->function(rgb, width, height);
    if (width == 0 || height == 0 || std::uint64_t(width) * height * 3 > rgb.size())
        return core_base::err(std::string("the frame is smaller than its size"));

    cv::Mat input = input_blob();
    float* planes = input.ptr<float>();
    const std::size_t plane = std::size_t(MODEL_W) * MODEL_H;
    sampling::Tap xs[MODEL_W];
    for (unsigned x = 0; x < unsigned(MODEL_W); ++x)
        xs[x] = sampling::mapped_tap(x, MODEL_W, width);
    const std::size_t stride = std::size_t(width) * 3;
    for (unsigned y = 0; y < unsigned(MODEL_H); ++y) {
        const sampling::Tap ty = sampling::mapped_tap(y, MODEL_H, height);
        const std::uint8_t* r0 = rgb.data() + ty.i0 * stride;
        const std::uint8_t* r1 = rgb.data() + ty.i1 * stride;
        for (unsigned x = 0; x < unsigned(MODEL_W); ++x) {
            const sampling::Tap tx = xs[x];
            for (unsigned c = 0; c < 3; ++c) {
                const float top = (1 - tx.f) * float(r0[tx.i0 * 3 + c]) + tx.f * float(r0[tx.i1 * 3 + c]);
                const float bottom = (1 - tx.f) * float(r1[tx.i0 * 3 + c]) + tx.f * float(r1[tx.i1 * 3 + c]);
                planes[c * plane + y * MODEL_W + x] = ((1 - ty.f) * top + ty.f * bottom) / 255.0f;
            }
        }
    }

    std::unique_ptr<cv::dnn::Net> net;
    {
        std::lock_guard lock(plan_->mutex);
        if (!plan_->idle.empty()) {
            net = std::move(plan_->idle.back());
            plan_->idle.pop_back();
        }
    }
    try {
        if (!net)
            net = build_net();
        auto out = run(*net, input);
        std::lock_guard lock(plan_->mutex);
        plan_->idle.push_back(std::move(net));
        return out;
    } catch (const cv::Exception& e) {
        // A network whose run failed may hold half-written state: it is
        // dropped rather than put back.
        return core_base::err(std::string(e.what()));
    } catch (const std::exception& e) {
        return core_base::err(std::string(e.what()));
    }
}

namespace {

// The one load of the process: empty until the loader thread has stored a
// model or the error text of a failed load. Never destroyed, since the
// detached loader may still be running when the process ends.
struct SharedSlot {
    std::mutex mutex;
    std::variant<std::monostate, Model, std::string> cell;
    std::once_flag started;
};

SharedSlot& shared_slot() {
    static SharedSlot* slot = new SharedSlot;
    return *slot;
}

} // namespace

std::optional<Model> Model::shared() {
    SharedSlot& slot = shared_slot();
    {
        std::lock_guard lock(slot.mutex);
        if (auto* m = std::get_if<Model>(&slot.cell))
            return *m;
        if (std::holds_alternative<std::string>(slot.cell))
            return std::nullopt;
    }
    std::call_once(slot.started, [&slot] {
        auto thread = core_base::thread::try_spawn("sevo-fx-model", [&slot] {
            auto loaded = load();
            std::lock_guard lock(slot.mutex);
            if (!std::holds_alternative<std::monostate>(slot.cell))
                return;
            if (loaded)
                slot.cell = std::move(*loaded);
            else
                slot.cell = std::move(loaded).error();
        });
        if (thread)
            thread->detach();
    });
    return std::nullopt;
}

} // namespace sevo_fx::background
