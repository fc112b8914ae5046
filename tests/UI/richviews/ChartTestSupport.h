#pragma once
// A chart data source that answers titles per axis and logs what it is asked, and a drawing
// context that records the path commands painted into it.

#include <gtest/gtest.h>

#include <cairo-script.h>
#include <cairo.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CBarChartSpaceDelegate.h"
#include "CGContext.h"
#include "CGContextCairo.h"
#include "CLineChartSpaceDelegate.h"
#include "CPieChartSpaceDelegate.h"
#include "CStackedLineChartSpaceDelegate.h"
#include "CXAxisView.h"
#include "CYAxisView.h"
#include "UIGraphics.h"
#include "Value.h"

using ChartLog = std::vector<std::string>;

// One object serving every question a chart may ask, as the chart control's adapter does.
class RecordingChartSource : public Object,
                             public CXAxisViewDelegate,
                             public CYAxisViewDelegate,
                             public CBarChartSpaceDelegate,
                             public CLineChartSpaceDelegate,
                             public CStackedLineChartSpaceDelegate,
                             public CPieChartSpaceDelegate {
public:
    std::vector<std::string> XAxisViewTitle(const std::string& tag, CXAxis&) override {
        log.push_back("x titles " + tag);
        return xTitles;
    }
    std::vector<std::string> YAxisViewTitle(const std::string& tag, CYAxis&) override {
        log.push_back("y titles " + tag);
        return yTitles;
    }

    std::vector<std::string> xTitles;
    std::vector<std::string> yTitles;
    ChartLog log;
};

// Titles "0" … "n-1".
inline std::vector<std::string> countingTitles(int n) {
    std::vector<std::string> titles;
    for (int i = 0; i < n; ++i) titles.push_back(std::to_string(i));
    return titles;
}

// One painting operation: "stroke" or "fill", the path as "M x y", "L x y" and
// "R x y w h" commands, and for strokes the line width and the dash ("" when solid).
struct PaintedPath {
    std::string op;
    std::string path;
    std::string width;
    std::string dash;
};

// A drawing context whose painting is recorded as path commands rather than pixels.
class PathRecorder {
public:
    explicit PathRecorder(CGSize size) {
        m_device = cairo_script_create_for_stream(&PathRecorder::write, this);
        m_surface = cairo_script_surface_create(m_device, CAIRO_CONTENT_COLOR_ALPHA, size.width,
                                                size.height);
        m_cr = cairo_create(m_surface);
        m_context = contextForCairo(m_cr, size, 1);
    }
    ~PathRecorder() { finish(); }
    PathRecorder(const PathRecorder&) = delete;
    PathRecorder& operator=(const PathRecorder&) = delete;

    CGContext& context() { return *m_context; }

    // Runs the view's drawRect into this context.
    void draw(UIView& view) {
        UIGraphicsPushContext(m_context.get());
        view.drawRect(view.bounds());
        UIGraphicsPopContext();
    }

    // Ends the recording; the operations painted, in order.
    std::vector<PaintedPath> paths() {
        finish();
        std::string text = m_script;
        for (char& c : text)
            if (c == '[' || c == ']') c = ' ';
        std::vector<PaintedPath> out;
        std::istringstream in(text);
        std::vector<std::string> stack;
        std::string path, width = "2", dash;
        std::string token;
        while (in >> token) {
            if (isNumber(token)) {
                stack.push_back(token);
                continue;
            }
            const auto take = [&stack](size_t n) {
                std::vector<std::string> args;
                if (stack.size() >= n) args.assign(stack.end() - static_cast<long>(n), stack.end());
                return args;
            };
            if (token == "n") {
                path.clear();
            } else if (token == "m" || token == "l") {
                const auto a = take(2);
                if (a.size() == 2)
                    path += (path.empty() ? "" : " ") + std::string(token == "m" ? "M " : "L ") +
                            a[0] + " " + a[1];
            } else if (token == "rectangle") {
                const auto a = take(4);
                if (a.size() == 4)
                    path += (path.empty() ? "" : " ") +
                            ("R " + a[0] + " " + a[1] + " " + a[2] + " " + a[3]);
            } else if (token == "set-line-width") {
                if (!stack.empty()) width = stack.back();
            } else if (token == "set-dash") {
                // The lengths, then the phase.
                dash.clear();
                for (size_t i = 0; i + 1 < stack.size(); ++i)
                    dash += (dash.empty() ? "" : " ") + stack[i];
            } else if (token == "stroke" || token == "stroke+") {
                out.push_back({"stroke", path, width, dash});
                if (token == "stroke") path.clear();
            } else if (token == "fill" || token == "fill+") {
                out.push_back({"fill", path, "", ""});
                if (token == "fill") path.clear();
            }
            stack.clear();
        }
        return out;
    }

    // Only the operations of one kind.
    std::vector<PaintedPath> paths(const std::string& op) {
        std::vector<PaintedPath> out;
        for (auto& p : paths())
            if (p.op == op) out.push_back(p);
        return out;
    }

private:
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        static_cast<PathRecorder*>(closure)->m_script.append(reinterpret_cast<const char*>(data),
                                                             length);
        return CAIRO_STATUS_SUCCESS;
    }
    static bool isNumber(const std::string& token) {
        return !token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) ||
                                  ((token[0] == '-' || token[0] == '.') && token.size() > 1));
    }
    void finish() {
        if (!m_cr) return;
        m_context.reset();
        cairo_destroy(m_cr);
        m_cr = nullptr;
        cairo_surface_finish(m_surface);
        cairo_surface_destroy(m_surface);
        cairo_device_finish(m_device);
        cairo_device_destroy(m_device);
    }

    cairo_device_t* m_device = nullptr;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    std::unique_ptr<CGContext> m_context;
    std::string m_script;
};
