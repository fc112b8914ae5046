/*
 * Reads a script of person-like steps and plays it against one window through the headless host.
 * Each line is split into words, read by a Reader and checked by parse into a Step. Every line is
 * parsed before any step plays. Playing turns a target into a window point only when its step
 * runs, and drains the main run loop before each step. Each step becomes host gestures, keyboard
 * calls, clock moves, a snapshot or a registered action. Errors travel as Failure and become a
 * result naming the line; registered actions live in one map shared by registerAction and play.
 */
#include "HostScript.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "HeadlessHost.h"
#include "Keyboard.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIApplication.h"
#include "UIWindow.h"

namespace {

// Either a point of the window or a view to find by accessibility label, shown text or tag; only
// the field that kind selects is read.
struct Target {
    enum Kind { Point, Label, Text, Tag } kind = Point;
    CGPoint point{0, 0};
    std::string text;
    long tag = 0;

    // Wording for the log and for failure messages; a point prints as its two coordinates joined
    // by a comma, e.g. "10,20".
    std::string describe() const {
        switch (kind) {
            case Point: {
                std::ostringstream out;
                out << point.x << "," << point.y;
                return out.str();
            }
            case Label:
                return "label \"" + text + "\"";
            case Text:
                return "text \"" + text + "\"";
            case Tag:
                return "tag " + std::to_string(tag);
        }
        return {};
    }
};

// A parsed line; seconds of -1 means none was given, which play turns into 0.3 for a drag, and
// steps defaults to 10 like HeadlessHost::drag.
struct Step {
    size_t line = 0;
    std::string verb;
    Target target;
    Target to;
    double seconds = -1;
    int steps = 10;
    std::string text;
};

// Thrown by split, the Reader, parse and play; run catches it and turns its message into the
// result.
struct Failure {
    std::string message;
};

// A function-local static, so the map exists on first use from registerAction or play; one action
// per name, a later registration replacing the earlier.
std::map<std::string, std::function<bool()>>& scriptActions() {
    static std::map<std::string, std::function<bool()>> actions;
    return actions;
}

// Words of a line; quoted words keep their spaces (\" and \\ escape, \n is a line break:
// the return key of `type`).
std::vector<std::pair<std::string, bool>> split(const std::string& line) {
    // The flag of each word is true when it was quoted, so peek never takes quoted text such as
    // "label" for a keyword.
    std::vector<std::pair<std::string, bool>> words;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # outside quotes ends the line; inside quotes it stays part of the text.
        if (c == '#') break;
        if (c == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[i + 1] == 'n' ? '\n' : line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += line[i++];
                }
            }
            if (!closed) throw Failure{"a quoted text is not closed"};
            words.push_back({word, true});
            continue;
        }
        // An unquoted word runs to the next blank, so a quote inside it is kept, e.g. ab"c is one
        // word.
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            word += line[i++];
        words.push_back({word, false});
    }
    return words;
}

// A cursor over one line's words; each reading method consumes a word or throws a Failure naming
// what was expected.
class Reader {
public:
    explicit Reader(std::vector<std::pair<std::string, bool>> words) : m_words(std::move(words)) {}
    bool done() const { return m_at >= m_words.size(); }
    bool peek(const char* word) const {
        return !done() && !m_words[m_at].second && m_words[m_at].first == word;
    }
    std::string word(const char* what) {
        if (done()) throw Failure{std::string("expected ") + what};
        return m_words[m_at++].first;
    }
    std::string quoted(const char* what) {
        if (done() || !m_words[m_at].second)
            throw Failure{std::string("expected ") + what + " in double quotes"};
        return m_words[m_at++].first;
    }
    double number(const char* what) {
        const std::string w = word(what);
        char* end = nullptr;
        const double value = std::strtod(w.c_str(), &end);
        // The whole word must parse and be finite: "12px", an empty quoted word, "inf" and "nan"
        // all fail.
        if (w.empty() || *end != '\0' || !std::isfinite(value))
            throw Failure{std::string("expected ") + what + ", found \"" + w + "\""};
        return value;
    }
    double seconds(const char* what) {
        const double value = number(what);
        if (value < 0) throw Failure{"a time cannot be negative"};
        return value;
    }
    // Keywords are tried first, else two numbers make a point; wait for passes false because a
    // point is always there to find. A tag's fraction is cut off: 3.7 gives tag 3.
    Target target(bool allowPoint = true) {
        Target t;
        if (peek("label")) {
            ++m_at;
            t.kind = Target::Label;
            t.text = quoted("an accessibility label");
        } else if (peek("text")) {
            ++m_at;
            t.kind = Target::Text;
            t.text = quoted("a text");
        } else if (peek("tag")) {
            ++m_at;
            t.kind = Target::Tag;
            t.tag = static_cast<long>(number("a tag"));
        } else if (allowPoint) {
            t.point.x = number("a point (x y), label, text or tag");
            t.point.y = number("the point's y");
        } else {
            throw Failure{"expected label, text or tag"};
        }
        return t;
    }

private:
    std::vector<std::pair<std::string, bool>> m_words;
    size_t m_at = 0;
};

// Nothing for a blank or comment-only line; number is the 1-based line kept for messages and the
// log.
std::optional<Step> parse(const std::string& line, size_t number) {
    Reader r(split(line));
    if (r.done()) return std::nullopt;
    Step step;
    step.line = number;
    step.verb = r.word("a step");
    if (step.verb == "tap") {
        step.target = r.target();
    } else if (step.verb == "longpress") {
        step.target = r.target();
        step.seconds = r.done() ? 1.0 : r.seconds("seconds");
    } else if (step.verb == "drag" || step.verb == "swipe") {
        step.target = r.target();
        // word does not check quoting, so a quoted "to" is accepted as well.
        if (r.word("\"to\"") != "to") throw Failure{"expected \"to\""};
        step.to = r.target();
        // Only drag reads options; words after a swipe fall to the end check and fail. An option
        // given twice keeps its last value, and steps cut fractions: 2.5 gives 2.
        while (step.verb == "drag" && !r.done()) {
            const std::string option = r.word("an option");
            if (option == "steps") {
                const double n = r.number("a number of steps");
                if (n < 1 || n > 10000) throw Failure{"steps must be 1 to 10000"};
                step.steps = static_cast<int>(n);
            } else if (option == "seconds") {
                step.seconds = r.seconds("seconds");
            } else {
                throw Failure{"unknown drag option \"" + option + "\""};
            }
        }
    } else if (step.verb == "type") {
        step.text = r.quoted("the text to type");
    } else if (step.verb == "paste") {
        step.text = r.quoted("the text to paste");
    } else if (step.verb == "clear") {
    } else if (step.verb == "wait") {
        if (r.peek("for")) {
            r.word("for");
            // Renamed so that play can tell waiting for a view from waiting a fixed time.
            step.verb = "wait for";
            step.target = r.target(false);
            step.seconds = 5;
            if (!r.done()) {
                if (r.word("\"timeout\"") != "timeout") throw Failure{"expected \"timeout\""};
                step.seconds = r.seconds("a timeout in seconds");
            }
        } else {
            step.seconds = r.seconds("seconds to wait");
        }
    } else if (step.verb == "snapshot") {
        step.text = r.quoted("a file name");
    } else if (step.verb == "perform") {
        step.text = r.quoted("the name of an action");
    } else if (step.verb == "background" || step.verb == "foreground") {
    } else {
        throw Failure{"unknown step \"" + step.verb + "\""};
    }
    // Any word left over after a complete step fails the whole line.
    if (!r.done()) throw Failure{"unexpected \"" + r.word("") + "\" at the end"};
    return step;
}

// Searches the window's tree; a point target finds no view and gives null.
UIView* find(UIWindow& window, const Target& t) {
    switch (t.kind) {
        case Target::Label:
            return HeadlessHost::findByAccessibilityLabel(window, t.text);
        case Target::Text:
            return HeadlessHost::findByText(window, t.text);
        case Target::Tag:
            return HeadlessHost::findByTag(window, t.tag);
        case Target::Point:
            break;
    }
    return nullptr;
}

// Resolved as each step plays, so a view that an earlier step brings up can be targeted.
CGPoint locate(UIWindow& window, const Target& t) {
    if (t.kind == Target::Point) return t.point;
    UIView* view = find(window, t);
    if (!view) throw Failure{"no view shows with " + t.describe()};
    if (view->window() != &window)
        throw Failure{"the view with " + t.describe() + " is in another window"};
    return HeadlessHost::centerInWindow(*view);
}

// Runs what is pending on the main run loop, so work queued by the previous step is done before
// the next step looks for views.
void pump() {
    RunLoop::main().runPending();
}

std::string play(const Step& step, UIWindow& window, const std::string& base) {
    pump();
    if (step.verb == "tap") {
        const CGPoint p = locate(window, step.target);
        HeadlessHost::tap(p, &window);
        return "tap " + step.target.describe();
    }
    if (step.verb == "longpress") {
        HeadlessHost::longPress(locate(window, step.target), step.seconds, &window);
        return "longpress " + step.target.describe();
    }
    if (step.verb == "drag" || step.verb == "swipe") {
        const CGPoint from = locate(window, step.target);
        const CGPoint to = locate(window, step.to);
        if (step.verb == "swipe")
            HeadlessHost::swipe(from, to, &window);
        else
            HeadlessHost::drag(from, to, step.steps, step.seconds < 0 ? 0.3 : step.seconds,
                               &window);
        return step.verb + " " + step.target.describe() + " to " + step.to.describe();
    }
    if (step.verb == "type") {
        if (!Keyboard::type(step.text))
            throw Failure{"nothing takes typed text: no text field or text view is editing"};
        return "type \"" + step.text + "\"";
    }
    if (step.verb == "paste") {
        if (!Keyboard::paste(step.text))
            throw Failure{"nothing takes pasted text: no text field or text view is editing"};
        return "paste \"" + step.text + "\"";
    }
    if (step.verb == "clear") {
        if (!Keyboard::clear())
            throw Failure{"nothing to clear: no text field or text view is editing"};
        return "clear";
    }
    if (step.verb == "wait") {
        RunLoop::main().runFor(step.seconds);
        return "wait";
    }
    // Polls in 0.05 s moves of the run loop's clock; a timeout of 0 checks once and fails without
    // moving the clock.
    if (step.verb == "wait for") {
        double waited = 0;
        while (!find(window, step.target)) {
            if (waited >= step.seconds)
                throw Failure{"no view showed with " + step.target.describe() + " in time"};
            RunLoop::main().runFor(0.05);
            waited += 0.05;
        }
        return "found " + step.target.describe();
    }
    if (step.verb == "snapshot") {
        namespace fs = std::filesystem;
        fs::path path(step.text);
        // A relative name goes under the base folder, or under Snapshot::directory() when the base
        // is empty; an absolute path is used as given.
        if (path.is_relative()) path = fs::path(base.empty() ? Snapshot::directory() : base) / path;
        std::error_code ec;
        // An error creating folders is kept in ec and not reported; it then shows up as the write
        // failing.
        if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
        // What the person sees: alerts, presented windows and the keyboard included.
        if (!Snapshot::writeScreenOfWindowPNG(window, path.string()))
            throw Failure{"could not write the snapshot " + path.string()};
        return "snapshot " + path.string();
    }
    if (step.verb == "background") {
        // The pump after the change lets work queued by the transition run before the next step.
        UIApplication::sharedApplication()->enterBackground();
        pump();
        return "background";
    }
    if (step.verb == "foreground") {
        UIApplication::sharedApplication()->enterForeground();
        pump();
        return "foreground";
    }
    if (step.verb == "perform") {
        auto action = scriptActions().find(step.text);
        if (action == scriptActions().end())
            throw Failure{"no action \"" + step.text + "\" is registered"};
        // An action that answers false fails its step; the pump lets whatever it queued settle.
        if (!action->second()) throw Failure{"the action \"" + step.text + "\" could not act"};
        pump();
        return "perform \"" + step.text + "\"";
    }
    throw Failure{"unknown step \"" + step.verb + "\""};
}

}  // namespace

// An empty function removes the name, so a later perform of it fails as unregistered.
void HostScript::registerAction(const std::string& name, std::function<bool()> action) {
    if (action)
        scriptActions()[name] = std::move(action);
    else
        scriptActions().erase(name);
}

HostScriptResult HostScript::run(const std::string& script, UIWindow* window,
                                 const std::string& baseDirectory) {
    HostScriptResult result;
    // Returns a copy of the result, so the log keeps the steps done before the failing one; a
    // parse error leaves it empty.
    auto fail = [&](size_t line, const std::string& message) {
        result.ok = false;
        result.line = line;
        result.message = "line " + std::to_string(line) + ": " + message;
        return result;
    };
    std::vector<Step> steps;
    std::istringstream in(script);
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        try {
            if (auto step = parse(line, number)) steps.push_back(std::move(*step));
        } catch (const Failure& f) {
            return fail(number, f.message);
        }
    }
    // The window is chosen only after parsing. Without one, the failure names the first step's
    // line, or 0 when the script has no steps.
    UIWindow* target = window ? window : HeadlessHost::mainWindow();
    if (!target) return fail(steps.empty() ? 0 : steps.front().line, "there is no window");
    // Holds the window alive for the whole run even if a step closes it; for a window owned by no
    // shared_ptr, lock yields null and nothing is held.
    auto keep = target->weak_from_this().lock();
    for (const auto& step : steps) {
        try {
            result.log.push_back(std::to_string(step.line) + ": " +
                                 play(step, *target, baseDirectory));
        } catch (const Failure& f) {
            return fail(step.line, f.message);
        }
    }
    return result;
}

// Read as bytes; the \r of CRLF line ends is taken as a blank by split. A bare file name has an
// empty parent path, so run falls back to Snapshot::directory().
HostScriptResult HostScript::runFile(const std::string& path, UIWindow* window,
                                     const std::string& baseDirectory) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        HostScriptResult result;
        result.ok = false;
        result.message = "cannot read the script " + path;
        return result;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const std::string base =
        baseDirectory.empty() ? std::filesystem::path(path).parent_path().string() : baseDirectory;
    return run(text.str(), window, base);
}
