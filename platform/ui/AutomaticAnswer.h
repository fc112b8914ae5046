#pragma once
// The answer a stand-in screen of the system (a composer, a picker) gives by itself in
// scripted runs: when one is set, a controller that appears finishes with it on the main
// queue, as if the user had chosen it.

#include <atomic>
#include <memory>
#include <optional>

#include "Dispatch.h"

template <typename Result>
class AutomaticAnswer {
public:
    std::optional<Result> get() const {
        const int value = m_value;
        if (value < 0) return std::nullopt;
        return Result(value);
    }
    void set(std::optional<Result> result) { m_value = result ? int(*result) : -1; }

    // Queues `controller.finishWithResult(answer)` when an answer is set; nothing happens
    // when the controller is gone by then.
    template <typename Controller>
    void answerLater(Controller& controller) const {
        const auto result = get();
        if (!result) return;
        std::weak_ptr<Controller> weak =
            std::static_pointer_cast<Controller>(controller.shared_from_this());
        DispatchQueue::main()->async([weak, result] {
            if (auto self = weak.lock()) self->finishWithResult(*result);
        });
    }

private:
    std::atomic<int> m_value{-1};
};
