#pragma once
// Delegates with optional operations.
//
// A delegate interface is an abstract class whose operations all have default bodies. Its
// optional operations are sent only when the delegate says it answers them; otherwise the
// sender uses the operation's stated default. A delegate declares what it answers, once,
// usually in its constructor:
//
//     enum class PanelOp { DidClose, HeightForRow };
//     class PanelDelegate : public OptionalMethods<PanelOp> {
//     public:
//         virtual void panelDidClose(Panel&) {}              // required: always sent
//         virtual double heightForRow(Panel&, int) { return 44; }
//     };
//     class Screen : public PanelDelegate {
//     public:
//         Screen() { setResponds({PanelOp::HeightForRow}); }
//         double heightForRow(Panel&, int row) override { ... }
//     };
//
// and the sender asks `delegate->responds(PanelOp::HeightForRow)` before it sends. The
// question costs one bit test. Delegates are held as std::weak_ptr by whoever sends to
// them, so a delegate that is gone reads as none.

#include <cstdint>
#include <initializer_list>
#include <memory>

template <typename Op>
class OptionalMethods {
public:
    virtual ~OptionalMethods() = default;

    // Whether the delegate answers the optional operation.
    bool responds(Op op) const {
        const auto bit = static_cast<unsigned>(op);
        return bit < 64 && ((m_responds >> bit) & 1u) != 0;
    }

protected:
    // Declares operations answered (or, with false, not answered).
    void setResponds(std::initializer_list<Op> ops, bool answered = true) {
        for (Op op : ops) {
            const auto bit = static_cast<unsigned>(op);
            if (bit >= 64) continue;
            if (answered) {
                m_responds |= (uint64_t{1} << bit);
            } else {
                m_responds &= ~(uint64_t{1} << bit);
            }
        }
    }

private:
    uint64_t m_responds = 0;
};

// Sends an optional operation through a weak delegate: calls `send(delegate)` when the
// delegate is alive and answers `op`, and answers whether it did.
template <typename Delegate, typename Op, typename Send>
bool sendOptional(const std::weak_ptr<Delegate>& weak, Op op, Send&& send) {
    auto delegate = weak.lock();
    if (!delegate || !delegate->responds(op)) return false;
    send(*delegate);
    return true;
}
