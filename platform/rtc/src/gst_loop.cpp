#include "gst_loop.hpp"

#include "core_base/thread.hpp"

#include <gst/gst.h>

#include <mutex>
#include <string>
#include <thread>

namespace rtc::gst {
namespace {

struct Loop {
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;
    std::string missing;
};

// Never destroyed: a connection may still post to it as the process ends.
Loop& the_loop() {
    static Loop* loop = new Loop;
    return *loop;
}

gboolean run_posted(gpointer data) {
    auto* work = static_cast<std::function<void()>*>(data);
    (*work)();
    return G_SOURCE_REMOVE;
}

void drop_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

} // namespace

bool start(std::string* why) {
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        Loop& l = the_loop();
        for (const char* name : {"webrtcbin", "appsrc", "appsink", "rtpopuspay", "rtph264pay", "capsfilter"}) {
            GstElementFactory* f = gst_element_factory_find(name);
            if (!f) {
                l.missing = std::string("GStreamer element ") + name + " is not installed";
                break;
            }
            gst_object_unref(f);
        }
        l.context = g_main_context_new();
        l.loop = g_main_loop_new(l.context, FALSE);
        // The loop runs until the program ends: connections may be closed
        // from any thread at any time, up to then. It ends before the
        // program does, its thread joined; what is posted after that is
        // dropped with the context.
        l.thread = core_base::thread::spawn("sevo-rtc", [ctx = l.context, loop = l.loop] {
            g_main_context_push_thread_default(ctx);
            g_main_loop_run(loop);
            g_main_context_pop_thread_default(ctx);
        });
        core_base::thread::end_with_process([] {
            Loop& ending = the_loop();
            // From inside the loop, so that it ends even when it has not
            // begun to run yet.
            post([loop = ending.loop] { g_main_loop_quit(loop); });
            if (ending.thread.joinable())
                ending.thread.join();
            // The streams' threads that GStreamer keeps for the next stream
            // (each named after the element it last served) end too, once
            // every pipeline has stopped. GStreamer hands them back to GLib,
            // which would keep those without work a while for a next pool:
            // at the end of the program it keeps none.
            g_thread_pool_set_max_unused_threads(0);
            gst_task_cleanup_all();
        });
    });
    const Loop& l = the_loop();
    if (!l.missing.empty()) {
        if (why)
            *why = l.missing;
        return false;
    }
    return true;
}

GMainContext* context() { return the_loop().context; }

void post(std::function<void()> work) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, run_posted, new std::function<void()>(std::move(work)), drop_posted);
    g_source_attach(source, the_loop().context);
    g_source_unref(source);
}

} // namespace rtc::gst
