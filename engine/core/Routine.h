// Timed routines: coroutines owned by a component that wait on scaled game time.
//
//   engine::Routine Foo::blink() {
//       while (true) { co_await engine::waitSeconds(0.5f); toggle(); }
//   }
//   startRoutine(blink());
//
// A routine runs at once up to its first wait; the world resumes it in the routine phase of a frame
// once its wait is over. It ends with its component, or when the component's object is deactivated.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class Routine {
  public:
    struct promise_type {
        enum class Wait { None, Seconds, Frame };
        Wait wait = Wait::None;
        double seconds = 0.0;  // requested wait; the world turns it into a wake-up time
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return bool(h_); }

  private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::Frame;
    }
    void await_resume() const noexcept {}
};

// Waits the given seconds of scaled game time.
inline WaitSeconds waitSeconds(double seconds) {
    return {seconds};
}
// Waits until the next frame's routine phase.
inline WaitFrame nextFrame() {
    return {};
}

}  // namespace engine
