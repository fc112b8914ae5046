// Draws the bundle's named images: plain shapes and gradients of our own, one PNG per name,
// into the folder given as the only argument. Run through generate.sh.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb kNavy{0.16, 0.36, 0.62};
constexpr Rgb kSky{0.36, 0.60, 0.86};
constexpr Rgb kGreyLight{0.93, 0.93, 0.94};
constexpr Rgb kGrey{0.78, 0.79, 0.81};
constexpr Rgb kGreyDark{0.45, 0.47, 0.50};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kInk{0.20, 0.22, 0.25};
constexpr Rgb kGreen{0.20, 0.66, 0.33};
constexpr Rgb kOrange{0.95, 0.55, 0.12};
constexpr Rgb kRed{0.86, 0.22, 0.20};
constexpr Rgb kGold{0.98, 0.76, 0.15};
// The download states: each its own colour and its own mark, read at a glance.
constexpr Rgb kStateBlue{0.13, 0.46, 0.86};
constexpr Rgb kStateGrey{0.60, 0.62, 0.65};
constexpr Rgb kStateAmber{0.97, 0.71, 0.08};
constexpr Rgb kStateRed{0.85, 0.16, 0.14};
constexpr Rgb kStateGreen{0.15, 0.64, 0.29};
constexpr Rgb kStateInk{0.33, 0.22, 0.02};

enum class Kind {
    Bar,          // vertical gradient from top to bottom colour, a hairline at the bottom
    Field,        // white rounded rectangle with a grey border (resizable input background)
    AddTile,      // a rounded tile with a border and a plus sign in its middle (an "add" tile)
    Frame,        // a grey rounded border around a clear centre (drawn over an input's text)
    Button,       // rounded rectangle with a vertical gradient
    Arrow,        // a downward arrow (pull-to-refresh head)
    Chevron,      // a right-pointing chevron (disclosure)
    DownChevron,  // a small downward chevron (drop-down)
    BackArrow,    // a left-pointing chevron
    Disc,         // a filled circle
    Star,         // a five-pointed star, filled or outlined
    Picture,      // a framed landscape placeholder
    Broken,       // a framed placeholder with a red cross
    Magnifier,    // a magnifying glass
    Switch,       // a switch track with its knob on the right (on) or left (off)
    SwitchStrip,  // the switch's sliding picture: on at the left end, off at the right end
    Backdrop,     // a full-screen background
    Line,         // a thin separator
    Cross,        // an x in a circle
    Pin,          // a map pin
    Radio,        // a ring, with a dot inside when on (single choice)
    Check,        // a rounded box, with a tick inside when on (multiple choice)
    Camera,       // a camera body with its lens
    Barcode,      // vertical bars of varied widths with a scan line across
    Tick,         // a plain tick mark
    // Tile wall theme icons: white line drawings on the tile's colour.
    ThemeMan,   // a head and shoulders
    ThemeAdd,   // a plus in a ring
    ThemePic,   // a framed landscape
    ThemeBook,  // an open book
    ThemeCal,   // a calendar sheet
    ThemeList,  // bullet lines
    // Travel modes of a route: side views in one colour.
    Car,     // a car with its cabin and two wheels
    Bus,     // a bus with a row of windows and two wheels
    Walker,  // a person walking
    // Media controls.
    Arc,    // a quarter-open ring (a spinning "processing" mark)
    Play,   // a right-pointing triangle
    Pause,  // two upright bars
    Redo,   // an open circular arrow
    // Download states: a disc of the state's colour with a mark of the second colour.
    StateLoading,  // a downward arrow onto a line (in progress)
    StateWaiting,  // a clock face (waiting)
    StateStopped,  // two upright bars (stopped)
    StateFailed,   // an exclamation mark (failed)
    StateDone,     // a tick (finished)
    // The built-in affair icons: white line drawings on the affair tiles' colours.
    TopicStore,      // a shop front under a scalloped awning
    TopicMoney,      // a coin with the yuan sign
    TopicCheck,      // a clipboard with a tick
    TopicMarket,     // a shopping cart
    TopicBoard,      // a bar chart on its axes
    TopicClock,      // a clock face
    TopicPanel,      // a sheet with a folded corner and lines
    TopicInterview,  // two heads facing each other
    TopicCar,        // a delivery truck
    TopicSignIn,     // an arrow entering a door
    TopicSignOut,    // an arrow leaving a door
    TopicLeave,      // a calendar sheet crossed through
    TopicFlag,       // a flag on its pole
    TopicSandglass,  // an hourglass
    TopicMedal,      // a medal on its ribbon
    // Editing board tools.
    Pen,         // a pencil leaning to the right, its point at the bottom left
    Eraser,      // a tilted eraser block, its rubber half filled
    Backspace,   // a key pointing left with a cross in it (remove the last input)
    SignSingle,  // one character in a box (character by character)
    SignJoined,  // a running scribble (joined-up writing)
    // The "more" list's row icons: a disc of the row's colour with a white mark of its own.
    MoreSend,      // a paper plane (the send queue)
    MoreAccount,   // a head and shoulders (the account)
    MoreKey,       // a key (the password)
    MoreData,      // a stacked cylinder (offline data)
    MoreRefresh,   // an open circular arrow (update the topic)
    MoreDownload,  // a downward arrow onto a line (downloads)
    MoreBin,       // a bin with its lid (clear local data)
    MoreAbout,     // a lower-case i (about)
    MoreAdvice,    // a speech bubble (feedback)
    MoreSwitch,    // two arrows, one each way (change enterprise)
    MorePhone,     // a telephone handset (the hotline)
    // The login fields' head images: a field background with a grey mark in it.
    FieldPerson,  // a head and shoulders (the account field)
    FieldLock,    // a padlock (the password field)
    Logo,         // a disc with a rising chart line over a base line
};

struct Spec {
    const char* name;
    int width;
    int height;
    Kind kind;
    Rgb a;
    Rgb b;
    bool flag = false;
    // A word written across the middle in white (a button whose screen sets no title).
    const char* word = nullptr;
};

void drawWord(cairo_t* cr, const Spec& s) {
    if (!s.word) return;
    cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, s.height * 0.5);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.word, &extents);
    const double x = (s.width - extents.width) / 2 - extents.x_bearing;
    const double y = (s.height - extents.height) / 2 - extents.y_bearing;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_move_to(cr, x, y - 1);
    cairo_show_text(cr, s.word);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.word);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::fmin(r, std::fmin(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void setRgb(cairo_t* cr, Rgb c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void verticalGradient(cairo_t* cr, double h, Rgb top, Rgb bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// A switch's width to its height.
constexpr double kSwitchAspect = 51.0 / 31.0;

void drawSwitch(cairo_t* cr, double x, double w, double h, bool on) {
    roundedRect(cr, x + 0.5, 0.5, w - 1, h - 1, h / 2);
    setRgb(cr, on ? kGreen : kGreyLight);
    cairo_fill_preserve(cr);
    setRgb(cr, kGrey);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double knob = h / 2 - 2;
    cairo_arc(cr, on ? x + w - h / 2 : x + h / 2, h / 2, knob, 0, 2 * M_PI);
    setRgb(cr, kWhite);
    cairo_fill_preserve(cr);
    setRgb(cr, kGrey);
    cairo_stroke(cr);
}

// The tile wall's theme icons: strokes of one colour, about a tenth of the side wide.
void drawThemeIcon(cairo_t* cr, const Spec& s) {
    const double w = s.width, h = s.height, m = std::fmin(w, h);
    setRgb(cr, s.a);
    cairo_set_line_width(cr, m / 14);
    switch (s.kind) {
        case Kind::ThemeMan:
            cairo_arc(cr, w / 2, h * 0.34, m * 0.17, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_move_to(cr, w * 0.18, h * 0.86);
            cairo_curve_to(cr, w * 0.2, h * 0.56, w * 0.8, h * 0.56, w * 0.82, h * 0.86);
            cairo_close_path(cr);
            cairo_stroke(cr);
            break;
        case Kind::ThemeAdd:
            cairo_arc(cr, w / 2, h / 2, m * 0.38, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_move_to(cr, w / 2, h * 0.3);
            cairo_line_to(cr, w / 2, h * 0.7);
            cairo_move_to(cr, w * 0.3, h / 2);
            cairo_line_to(cr, w * 0.7, h / 2);
            cairo_stroke(cr);
            break;
        case Kind::ThemePic:
            roundedRect(cr, w * 0.12, h * 0.2, w * 0.76, h * 0.6, m / 14);
            cairo_stroke(cr);
            cairo_move_to(cr, w * 0.2, h * 0.72);
            cairo_line_to(cr, w * 0.4, h * 0.46);
            cairo_line_to(cr, w * 0.56, h * 0.62);
            cairo_line_to(cr, w * 0.66, h * 0.52);
            cairo_line_to(cr, w * 0.8, h * 0.72);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_arc(cr, w * 0.68, h * 0.34, m * 0.06, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Kind::ThemeBook:
            cairo_move_to(cr, w / 2, h * 0.28);
            cairo_curve_to(cr, w * 0.38, h * 0.2, w * 0.22, h * 0.2, w * 0.12, h * 0.26);
            cairo_line_to(cr, w * 0.12, h * 0.78);
            cairo_curve_to(cr, w * 0.22, h * 0.72, w * 0.38, h * 0.72, w / 2, h * 0.8);
            cairo_curve_to(cr, w * 0.62, h * 0.72, w * 0.78, h * 0.72, w * 0.88, h * 0.78);
            cairo_line_to(cr, w * 0.88, h * 0.26);
            cairo_curve_to(cr, w * 0.78, h * 0.2, w * 0.62, h * 0.2, w / 2, h * 0.28);
            cairo_line_to(cr, w / 2, h * 0.8);
            cairo_stroke(cr);
            break;
        case Kind::ThemeCal:
            roundedRect(cr, w * 0.16, h * 0.22, w * 0.68, h * 0.62, m / 14);
            cairo_stroke(cr);
            cairo_rectangle(cr, w * 0.16, h * 0.22, w * 0.68, h * 0.14);
            cairo_fill(cr);
            cairo_move_to(cr, w * 0.34, h * 0.14);
            cairo_line_to(cr, w * 0.34, h * 0.28);
            cairo_move_to(cr, w * 0.66, h * 0.14);
            cairo_line_to(cr, w * 0.66, h * 0.28);
            cairo_stroke(cr);
            for (int row = 0; row < 2; ++row) {
                for (int col = 0; col < 3; ++col) {
                    cairo_rectangle(cr, w * (0.26 + col * 0.18), h * (0.46 + row * 0.16), w * 0.1,
                                    h * 0.08);
                }
            }
            cairo_fill(cr);
            break;
        case Kind::ThemeList:
            for (int line = 0; line < 3; ++line) {
                const double y = h * (0.3 + line * 0.2);
                cairo_arc(cr, w * 0.22, y, m * 0.05, 0, 2 * M_PI);
                cairo_fill(cr);
                cairo_move_to(cr, w * 0.36, y);
                cairo_line_to(cr, w * 0.82, y);
                cairo_stroke(cr);
            }
            break;
        default:
            break;
    }
}

// The built-in affair icons: strokes of one colour, about a fourteenth of the side wide, in
// the manner of the tile wall's theme icons.
void drawTopicIcon(cairo_t* cr, const Spec& s) {
    const double w = s.width, h = s.height, m = std::fmin(w, h);
    setRgb(cr, s.a);
    cairo_set_line_width(cr, m / 14);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    auto head = [&](double x, double y) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, m * 0.11, 0, 2 * M_PI);
        cairo_stroke(cr);
    };
    auto door = [&](double x) {
        cairo_move_to(cr, x, h * 0.3);
        cairo_line_to(cr, x, h * 0.16);
        cairo_line_to(cr, w * 0.84, h * 0.16);
        cairo_line_to(cr, w * 0.84, h * 0.84);
        cairo_line_to(cr, x, h * 0.84);
        cairo_line_to(cr, x, h * 0.7);
        cairo_stroke(cr);
    };
    auto arrow = [&](double from, double to) {
        const double dir = to > from ? 1 : -1;
        cairo_move_to(cr, w * from, h / 2);
        cairo_line_to(cr, w * to, h / 2);
        cairo_move_to(cr, w * (to - dir * 0.13), h * 0.37);
        cairo_line_to(cr, w * to, h / 2);
        cairo_line_to(cr, w * (to - dir * 0.13), h * 0.63);
        cairo_stroke(cr);
    };
    switch (s.kind) {
        case Kind::TopicStore:
            for (int i = 0; i < 4; ++i) {
                cairo_new_sub_path(cr);
                cairo_arc_negative(cr, w * (0.225 + i * 0.183), h * 0.34, w * 0.0915, 0, M_PI);
            }
            cairo_move_to(cr, w * 0.134, h * 0.34);
            cairo_line_to(cr, w * 0.2, h * 0.18);
            cairo_line_to(cr, w * 0.8, h * 0.18);
            cairo_line_to(cr, w * 0.866, h * 0.34);
            cairo_stroke(cr);
            cairo_move_to(cr, w * 0.2, h * 0.44);
            cairo_line_to(cr, w * 0.2, h * 0.84);
            cairo_line_to(cr, w * 0.8, h * 0.84);
            cairo_line_to(cr, w * 0.8, h * 0.44);
            cairo_move_to(cr, w * 0.42, h * 0.84);
            cairo_line_to(cr, w * 0.42, h * 0.6);
            cairo_line_to(cr, w * 0.58, h * 0.6);
            cairo_line_to(cr, w * 0.58, h * 0.84);
            cairo_stroke(cr);
            break;
        case Kind::TopicMoney:
            cairo_arc(cr, w / 2, h / 2, m * 0.36, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_move_to(cr, w * 0.38, h * 0.3);
            cairo_line_to(cr, w / 2, h * 0.48);
            cairo_line_to(cr, w * 0.62, h * 0.3);
            cairo_move_to(cr, w / 2, h * 0.48);
            cairo_line_to(cr, w / 2, h * 0.72);
            cairo_move_to(cr, w * 0.38, h * 0.52);
            cairo_line_to(cr, w * 0.62, h * 0.52);
            cairo_move_to(cr, w * 0.38, h * 0.62);
            cairo_line_to(cr, w * 0.62, h * 0.62);
            cairo_stroke(cr);
            break;
        case Kind::TopicCheck:
            roundedRect(cr, w * 0.2, h * 0.16, w * 0.6, h * 0.7, m / 14);
            cairo_stroke(cr);
            cairo_rectangle(cr, w * 0.36, h * 0.1, w * 0.28, h * 0.1);
            cairo_fill(cr);
            cairo_move_to(cr, w * 0.34, h * 0.52);
            cairo_line_to(cr, w * 0.46, h * 0.64);
            cairo_line_to(cr, w * 0.68, h * 0.38);
            cairo_stroke(cr);
            break;
        case Kind::TopicMarket:
            cairo_move_to(cr, w * 0.1, h * 0.2);
            cairo_line_to(cr, w * 0.22, h * 0.2);
            cairo_line_to(cr, w * 0.32, h * 0.62);
            cairo_line_to(cr, w * 0.78, h * 0.62);
            cairo_line_to(cr, w * 0.88, h * 0.3);
            cairo_line_to(cr, w * 0.25, h * 0.3);
            cairo_stroke(cr);
            cairo_arc(cr, w * 0.36, h * 0.78, m * 0.06, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_arc(cr, w * 0.74, h * 0.78, m * 0.06, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Kind::TopicBoard:
            cairo_move_to(cr, w * 0.14, h * 0.14);
            cairo_line_to(cr, w * 0.14, h * 0.84);
            cairo_line_to(cr, w * 0.88, h * 0.84);
            cairo_stroke(cr);
            cairo_rectangle(cr, w * 0.26, h * 0.54, w * 0.13, h * 0.24);
            cairo_rectangle(cr, w * 0.46, h * 0.32, w * 0.13, h * 0.46);
            cairo_rectangle(cr, w * 0.66, h * 0.44, w * 0.13, h * 0.34);
            cairo_fill(cr);
            break;
        case Kind::TopicClock:
            cairo_arc(cr, w / 2, h / 2, m * 0.36, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_move_to(cr, w / 2, h * 0.26);
            cairo_line_to(cr, w / 2, h / 2);
            cairo_line_to(cr, w * 0.68, h * 0.6);
            cairo_stroke(cr);
            break;
        case Kind::TopicPanel:
            cairo_move_to(cr, w * 0.22, h * 0.12);
            cairo_line_to(cr, w * 0.6, h * 0.12);
            cairo_line_to(cr, w * 0.78, h * 0.3);
            cairo_line_to(cr, w * 0.78, h * 0.88);
            cairo_line_to(cr, w * 0.22, h * 0.88);
            cairo_close_path(cr);
            cairo_move_to(cr, w * 0.6, h * 0.12);
            cairo_line_to(cr, w * 0.6, h * 0.3);
            cairo_line_to(cr, w * 0.78, h * 0.3);
            for (int line = 0; line < 3; ++line) {
                cairo_move_to(cr, w * 0.34, h * (0.46 + line * 0.13));
                cairo_line_to(cr, w * 0.66, h * (0.46 + line * 0.13));
            }
            cairo_stroke(cr);
            break;
        case Kind::TopicInterview:
            head(w * 0.3, h * 0.36);
            head(w * 0.7, h * 0.36);
            cairo_move_to(cr, w * 0.1, h * 0.8);
            cairo_curve_to(cr, w * 0.12, h * 0.56, w * 0.48, h * 0.56, w * 0.5, h * 0.8);
            cairo_curve_to(cr, w * 0.52, h * 0.56, w * 0.88, h * 0.56, w * 0.9, h * 0.8);
            cairo_stroke(cr);
            break;
        case Kind::TopicCar:
            cairo_rectangle(cr, w * 0.08, h * 0.28, w * 0.5, h * 0.38);
            cairo_move_to(cr, w * 0.58, h * 0.4);
            cairo_line_to(cr, w * 0.78, h * 0.4);
            cairo_line_to(cr, w * 0.9, h * 0.54);
            cairo_line_to(cr, w * 0.9, h * 0.66);
            cairo_line_to(cr, w * 0.58, h * 0.66);
            cairo_stroke(cr);
            cairo_new_sub_path(cr);
            cairo_arc(cr, w * 0.26, h * 0.72, m * 0.08, 0, 2 * M_PI);
            cairo_new_sub_path(cr);
            cairo_arc(cr, w * 0.74, h * 0.72, m * 0.08, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Kind::TopicSignIn:
            door(w * 0.44);
            arrow(0.1, 0.62);
            break;
        case Kind::TopicSignOut:
            door(w * 0.44);
            arrow(0.62, 0.1);
            break;
        case Kind::TopicLeave:
            roundedRect(cr, w * 0.16, h * 0.22, w * 0.68, h * 0.62, m / 14);
            cairo_stroke(cr);
            cairo_rectangle(cr, w * 0.16, h * 0.22, w * 0.68, h * 0.14);
            cairo_fill(cr);
            cairo_move_to(cr, w * 0.34, h * 0.14);
            cairo_line_to(cr, w * 0.34, h * 0.28);
            cairo_move_to(cr, w * 0.66, h * 0.14);
            cairo_line_to(cr, w * 0.66, h * 0.28);
            cairo_move_to(cr, w * 0.38, h * 0.48);
            cairo_line_to(cr, w * 0.62, h * 0.72);
            cairo_move_to(cr, w * 0.62, h * 0.48);
            cairo_line_to(cr, w * 0.38, h * 0.72);
            cairo_stroke(cr);
            break;
        case Kind::TopicFlag:
            cairo_move_to(cr, w * 0.24, h * 0.88);
            cairo_line_to(cr, w * 0.24, h * 0.12);
            cairo_stroke(cr);
            cairo_move_to(cr, w * 0.24, h * 0.14);
            cairo_curve_to(cr, w * 0.44, h * 0.06, w * 0.6, h * 0.26, w * 0.82, h * 0.16);
            cairo_line_to(cr, w * 0.82, h * 0.5);
            cairo_curve_to(cr, w * 0.6, h * 0.6, w * 0.44, h * 0.4, w * 0.24, h * 0.48);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Kind::TopicSandglass:
            cairo_move_to(cr, w * 0.26, h * 0.14);
            cairo_line_to(cr, w * 0.74, h * 0.14);
            cairo_move_to(cr, w * 0.26, h * 0.86);
            cairo_line_to(cr, w * 0.74, h * 0.86);
            cairo_move_to(cr, w * 0.32, h * 0.14);
            cairo_curve_to(cr, w * 0.32, h * 0.4, w * 0.46, h * 0.44, w * 0.46, h * 0.5);
            cairo_curve_to(cr, w * 0.46, h * 0.56, w * 0.32, h * 0.6, w * 0.32, h * 0.86);
            cairo_move_to(cr, w * 0.68, h * 0.14);
            cairo_curve_to(cr, w * 0.68, h * 0.4, w * 0.54, h * 0.44, w * 0.54, h * 0.5);
            cairo_curve_to(cr, w * 0.54, h * 0.56, w * 0.68, h * 0.6, w * 0.68, h * 0.86);
            cairo_stroke(cr);
            cairo_move_to(cr, w * 0.38, h * 0.82);
            cairo_line_to(cr, w / 2, h * 0.66);
            cairo_line_to(cr, w * 0.62, h * 0.82);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Kind::TopicMedal:
            cairo_move_to(cr, w * 0.3, h * 0.1);
            cairo_line_to(cr, w * 0.44, h * 0.42);
            cairo_move_to(cr, w * 0.7, h * 0.1);
            cairo_line_to(cr, w * 0.56, h * 0.42);
            cairo_stroke(cr);
            cairo_new_sub_path(cr);
            cairo_arc(cr, w / 2, h * 0.64, m * 0.22, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_new_sub_path(cr);
            cairo_arc(cr, w / 2, h * 0.64, m * 0.09, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        default:
            break;
    }
}

// The travel-mode pictures of the route screens: filled side views of one colour.
void drawTravelMode(cairo_t* cr, const Spec& s) {
    const double w = s.width, h = s.height, m = std::fmin(w, h);
    setRgb(cr, s.a);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    auto wheel = [&](double x, double y, double r) {
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
    };
    switch (s.kind) {
        case Kind::Car:
            // The body, the cabin on it with two windows cut out, two wheels under it.
            roundedRect(cr, w * 0.06, h * 0.46, w * 0.88, h * 0.24, m * 0.06);
            cairo_fill(cr);
            cairo_move_to(cr, w * 0.22, h * 0.47);
            cairo_line_to(cr, w * 0.32, h * 0.26);
            cairo_line_to(cr, w * 0.68, h * 0.26);
            cairo_line_to(cr, w * 0.80, h * 0.47);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_move_to(cr, w * 0.31, h * 0.45);
            cairo_line_to(cr, w * 0.36, h * 0.32);
            cairo_line_to(cr, w * 0.48, h * 0.32);
            cairo_line_to(cr, w * 0.48, h * 0.45);
            cairo_close_path(cr);
            cairo_move_to(cr, w * 0.53, h * 0.45);
            cairo_line_to(cr, w * 0.53, h * 0.32);
            cairo_line_to(cr, w * 0.65, h * 0.32);
            cairo_line_to(cr, w * 0.71, h * 0.45);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            wheel(w * 0.27, h * 0.72, m * 0.11);
            wheel(w * 0.73, h * 0.72, m * 0.11);
            break;
        case Kind::Bus:
            // A tall box with a windscreen row, a door line and two wheels.
            roundedRect(cr, w * 0.08, h * 0.18, w * 0.84, h * 0.56, m * 0.08);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            for (int i = 0; i < 3; ++i)
                cairo_rectangle(cr, w * (0.15 + i * 0.25), h * 0.27, w * 0.2, h * 0.18);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            wheel(w * 0.28, h * 0.76, m * 0.1);
            wheel(w * 0.72, h * 0.76, m * 0.1);
            break;
        case Kind::Walker:
            // A head, a leaning body, one arm swinging, two legs striding.
            wheel(w * 0.56, h * 0.15, m * 0.1);
            cairo_set_line_width(cr, m * 0.12);
            cairo_move_to(cr, w * 0.53, h * 0.32);
            cairo_line_to(cr, w * 0.46, h * 0.58);
            cairo_stroke(cr);
            cairo_set_line_width(cr, m * 0.09);
            cairo_move_to(cr, w * 0.30, h * 0.48);
            cairo_line_to(cr, w * 0.40, h * 0.36);
            cairo_line_to(cr, w * 0.53, h * 0.34);
            cairo_line_to(cr, w * 0.62, h * 0.48);
            cairo_line_to(cr, w * 0.72, h * 0.50);
            cairo_stroke(cr);
            cairo_move_to(cr, w * 0.28, h * 0.90);
            cairo_line_to(cr, w * 0.38, h * 0.72);
            cairo_line_to(cr, w * 0.46, h * 0.58);
            cairo_line_to(cr, w * 0.58, h * 0.74);
            cairo_line_to(cr, w * 0.64, h * 0.92);
            cairo_stroke(cr);
            break;
        default:
            break;
    }
}

// A download state's icon: the disc with a slightly darker rim, then the state's mark.
void drawState(cairo_t* cr, const Spec& s) {
    const double w = s.width, h = s.height, m = std::fmin(w, h);
    cairo_arc(cr, w / 2, h / 2, m / 2 - 1, 0, 2 * M_PI);
    setRgb(cr, s.a);
    cairo_fill_preserve(cr);
    setRgb(cr, {s.a.r * 0.75, s.a.g * 0.75, s.a.b * 0.75});
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    setRgb(cr, s.b);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, m / 9);
    switch (s.kind) {
        case Kind::StateLoading:
            cairo_move_to(cr, w / 2, h * 0.24);
            cairo_line_to(cr, w / 2, h * 0.62);
            cairo_move_to(cr, w * 0.34, h * 0.48);
            cairo_line_to(cr, w / 2, h * 0.64);
            cairo_line_to(cr, w * 0.66, h * 0.48);
            cairo_move_to(cr, w * 0.32, h * 0.76);
            cairo_line_to(cr, w * 0.68, h * 0.76);
            cairo_stroke(cr);
            break;
        case Kind::StateWaiting:
            cairo_set_line_width(cr, m / 12);
            cairo_arc(cr, w / 2, h / 2, m * 0.3, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_move_to(cr, w / 2, h * 0.32);
            cairo_line_to(cr, w / 2, h / 2);
            cairo_line_to(cr, w * 0.63, h * 0.58);
            cairo_stroke(cr);
            break;
        case Kind::StateStopped:
            roundedRect(cr, w * 0.33, h * 0.28, w * 0.12, h * 0.44, m / 30);
            roundedRect(cr, w * 0.55, h * 0.28, w * 0.12, h * 0.44, m / 30);
            cairo_fill(cr);
            break;
        case Kind::StateFailed:
            cairo_set_line_width(cr, m / 8);
            cairo_move_to(cr, w / 2, h * 0.24);
            cairo_line_to(cr, w / 2, h * 0.56);
            cairo_stroke(cr);
            cairo_arc(cr, w / 2, h * 0.74, m / 14, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Kind::StateDone:
            cairo_move_to(cr, w * 0.28, h * 0.52);
            cairo_line_to(cr, w * 0.44, h * 0.68);
            cairo_line_to(cr, w * 0.72, h * 0.34);
            cairo_stroke(cr);
            break;
        default:
            break;
    }
}

// An ellipse's arc around (cx, cy), from angle a0 to a1, as a new sub-path.
void ellipseArc(cairo_t* cr, double cx, double cy, double rx, double ry, double a0, double a1) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
}

// A filled arrow head with its tip at (x, y), pointing along (dx, dy) (a unit vector).
void arrowHead(cairo_t* cr, double x, double y, double dx, double dy, double size) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x - dx * size - dy * size * 0.8, y - dy * size + dx * size * 0.8);
    cairo_line_to(cr, x - dx * size + dy * size * 0.8, y - dy * size - dx * size * 0.8);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// A disc of the first colour with a rim of the second, then the context saved and set up for a
// white mark laid out on a square of `grid` points (the caller restores it).
void discForMark(cairo_t* cr, const Spec& s, double grid) {
    const double w = s.width, h = s.height, m = std::fmin(w, h);
    cairo_arc(cr, w / 2, h / 2, m / 2 - 1, 0, 2 * M_PI);
    setRgb(cr, s.a);
    cairo_fill_preserve(cr);
    setRgb(cr, s.b);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, (w - m) / 2, (h - m) / 2);
    cairo_scale(cr, m / grid, m / grid);
    setRgb(cr, kWhite);
}

// The "more" list's row icons. The marks are laid out on a 30-point square and scaled to the
// image; they stay inside a circle of about 9 points around the middle, clear of the rim.
void drawMoreIcon(cairo_t* cr, const Spec& s) {
    discForMark(cr, s, 30);
    cairo_set_line_width(cr, 2);
    switch (s.kind) {
        case Kind::MoreSend:
            // A paper plane flying up to the right, its fold in the disc's colour.
            cairo_move_to(cr, 7, 14.5);
            cairo_line_to(cr, 23, 8);
            cairo_line_to(cr, 17, 23);
            cairo_line_to(cr, 14, 17);
            cairo_close_path(cr);
            cairo_fill(cr);
            setRgb(cr, s.a);
            cairo_set_line_width(cr, 1.2);
            cairo_move_to(cr, 14, 17);
            cairo_line_to(cr, 21, 10);
            cairo_stroke(cr);
            break;
        case Kind::MoreAccount:
            cairo_arc(cr, 15, 11.5, 4, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_arc(cr, 15, 23, 7, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Kind::MoreKey:
            cairo_arc(cr, 11, 12, 3.6, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_move_to(cr, 13.6, 14.6);
            cairo_line_to(cr, 21.5, 22.5);
            cairo_move_to(cr, 18.3, 19.3);
            cairo_line_to(cr, 20.6, 17);
            cairo_move_to(cr, 20.4, 21.4);
            cairo_line_to(cr, 22.4, 19.4);
            cairo_stroke(cr);
            break;
        case Kind::MoreData:
            // A cylinder of three layers: the body in white, the layers' edges in the disc's
            // colour.
            cairo_rectangle(cr, 8.5, 9.5, 13, 11);
            cairo_fill(cr);
            for (const double y : {9.5, 20.5}) {
                ellipseArc(cr, 15, y, 6.5, 2.5, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            setRgb(cr, s.a);
            cairo_set_line_width(cr, 1.1);
            for (const double y : {9.5, 13.5, 17.5}) {
                ellipseArc(cr, 15, y, 6.5, 2.5, 0.1, M_PI - 0.1);
                cairo_stroke(cr);
            }
            break;
        case Kind::MoreRefresh: {
            // Most of a ring, clockwise, with the head at its end pointing into the gap.
            const double r = 6.5, start = -0.3 * M_PI, end = 1.15 * M_PI;
            cairo_set_line_width(cr, 2.2);
            cairo_arc(cr, 15, 15, r, start, end);
            cairo_stroke(cr);
            const double dx = -std::sin(end), dy = std::cos(end);
            const double x = 15 + r * std::cos(end), y = 15 + r * std::sin(end);
            arrowHead(cr, x + dx * 3.5, y + dy * 3.5, dx, dy, 5);
            break;
        }
        case Kind::MoreDownload:
            cairo_set_line_width(cr, 2.2);
            cairo_move_to(cr, 15, 7.5);
            cairo_line_to(cr, 15, 18.5);
            cairo_move_to(cr, 10.5, 14.5);
            cairo_line_to(cr, 15, 19);
            cairo_line_to(cr, 19.5, 14.5);
            cairo_move_to(cr, 9, 22.5);
            cairo_line_to(cr, 21, 22.5);
            cairo_stroke(cr);
            break;
        case Kind::MoreBin:
            cairo_move_to(cr, 8.5, 10);
            cairo_line_to(cr, 21.5, 10);
            cairo_move_to(cr, 13, 7.8);
            cairo_line_to(cr, 17, 7.8);
            cairo_stroke(cr);
            cairo_move_to(cr, 10, 12);
            cairo_line_to(cr, 20, 12);
            cairo_line_to(cr, 19, 23);
            cairo_line_to(cr, 11, 23);
            cairo_close_path(cr);
            cairo_fill(cr);
            setRgb(cr, s.a);
            cairo_set_line_width(cr, 1.2);
            for (const double x : {13.4, 16.6}) {
                cairo_move_to(cr, x, 14.5);
                cairo_line_to(cr, x, 20.5);
            }
            cairo_stroke(cr);
            break;
        case Kind::MoreAbout:
            cairo_arc(cr, 15, 9, 2, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_set_line_width(cr, 3);
            cairo_move_to(cr, 15, 13.5);
            cairo_line_to(cr, 15, 21.5);
            cairo_stroke(cr);
            break;
        case Kind::MoreAdvice:
            roundedRect(cr, 7.5, 8, 15, 11, 3);
            cairo_fill(cr);
            cairo_move_to(cr, 10.5, 18);
            cairo_line_to(cr, 10.5, 23);
            cairo_line_to(cr, 15.5, 18);
            cairo_close_path(cr);
            cairo_fill(cr);
            setRgb(cr, s.a);
            for (const double x : {11.3, 15.0, 18.7}) {
                cairo_arc(cr, x, 13.5, 1.2, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            break;
        case Kind::MoreSwitch:
            cairo_move_to(cr, 8, 11);
            cairo_line_to(cr, 20, 11);
            cairo_move_to(cr, 22, 19);
            cairo_line_to(cr, 10, 19);
            cairo_stroke(cr);
            arrowHead(cr, 23, 11, 1, 0, 4);
            arrowHead(cr, 7, 19, -1, 0, 4);
            break;
        case Kind::MorePhone: {
            // A handset: a bent handle with a wider pad at each end.
            const double cx = 20.5, cy = 9.5, r = 11, from = 0.52 * M_PI, to = 1.02 * M_PI;
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_width(cr, 3);
            cairo_arc(cr, cx, cy, r, from, to);
            cairo_stroke(cr);
            cairo_set_line_width(cr, 5.5);
            cairo_arc(cr, cx, cy, r, from, from + 0.12 * M_PI);
            cairo_stroke(cr);
            cairo_arc(cr, cx, cy, r, to - 0.12 * M_PI, to);
            cairo_stroke(cr);
            break;
        }
        default:
            break;
    }
    cairo_restore(cr);
}

// The login fields' head images: the field's rounded square with a grey mark in it.
void drawFieldMark(cairo_t* cr, const Spec& s) {
    const double w = s.width, h = s.height, m = std::fmin(w, h);
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, m / 4);
    setRgb(cr, s.a);
    cairo_fill_preserve(cr);
    setRgb(cr, s.b);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, (w - m) / 2, (h - m) / 2);
    cairo_scale(cr, m / 30, m / 30);
    setRgb(cr, kGreyDark);
    if (s.kind == Kind::FieldPerson) {
        cairo_arc(cr, 15, 11, 4.2, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, 15, 23.5, 7.5, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, 2.2);
        cairo_arc(cr, 15, 12.5, 4, M_PI, 2 * M_PI);
        cairo_line_to(cr, 19, 15);
        cairo_move_to(cr, 11, 15);
        cairo_line_to(cr, 11, 12.5);
        cairo_stroke(cr);
        roundedRect(cr, 9, 14.5, 12, 9.5, 1.5);
        cairo_fill(cr);
        setRgb(cr, s.a);
        cairo_arc(cr, 15, 18.3, 1.4, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1.2);
        cairo_move_to(cr, 15, 18.5);
        cairo_line_to(cr, 15, 21.5);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// The login screen's logo: a disc with a white line rising to the right over a base line.
void drawLogo(cairo_t* cr, const Spec& s) {
    discForMark(cr, s, 100);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, 24, 73);
    cairo_line_to(cr, 76, 73);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 7);
    cairo_move_to(cr, 25, 62);
    cairo_line_to(cr, 40, 47);
    cairo_line_to(cr, 53, 56);
    cairo_line_to(cr, 68, 38);
    cairo_stroke(cr);
    const double len = std::hypot(10.0, -12.0);
    arrowHead(cr, 78, 26, 10 / len, -12 / len, 13);
    cairo_restore(cr);
}

void draw(cairo_t* cr, const Spec& s) {
    const double w = s.width, h = s.height, m = std::fmin(w, h);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (s.kind) {
        case Kind::Bar:
            verticalGradient(cr, h, s.a, s.b);
            cairo_paint(cr);
            setRgb(cr, kGreyDark, 0.5);
            cairo_rectangle(cr, 0, h - 1, w, 1);
            cairo_fill(cr);
            break;
        case Kind::Field:
            roundedRect(cr, 0.5, 0.5, w - 1, h - 1, m / 4);
            setRgb(cr, s.a);
            cairo_fill_preserve(cr);
            setRgb(cr, s.b);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            break;
        case Kind::AddTile:
            roundedRect(cr, 0.5, 0.5, w - 1, h - 1, m / 8);
            setRgb(cr, s.a);
            cairo_fill_preserve(cr);
            setRgb(cr, s.b);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            setRgb(cr, s.b);
            cairo_set_line_width(cr, std::fmax(2, m / 14));
            cairo_move_to(cr, w / 2, h * 0.3);
            cairo_line_to(cr, w / 2, h * 0.7);
            cairo_move_to(cr, w * 0.3, h / 2);
            cairo_line_to(cr, w * 0.7, h / 2);
            cairo_stroke(cr);
            break;
        case Kind::Frame:
            roundedRect(cr, 0.5, 0.5, w - 1, h - 1, m / 4);
            setRgb(cr, s.b);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            break;
        case Kind::Button:
            roundedRect(cr, 0.5, 0.5, w - 1, h - 1, m / 5);
            verticalGradient(cr, h, s.a, s.b);
            cairo_fill_preserve(cr);
            setRgb(cr, kGreyDark, 0.6);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            break;
        case Kind::Arrow:
            setRgb(cr, s.a);
            cairo_set_line_width(cr, w / 5);
            cairo_move_to(cr, w / 2, h * 0.1);
            cairo_line_to(cr, w / 2, h * 0.85);
            cairo_stroke(cr);
            cairo_move_to(cr, w * 0.12, h * 0.55);
            cairo_line_to(cr, w / 2, h * 0.92);
            cairo_line_to(cr, w * 0.88, h * 0.55);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Kind::Chevron:
        case Kind::BackArrow:
        case Kind::DownChevron:
            cairo_set_line_width(cr, m / 6);
            if (s.kind == Kind::Chevron) {
                cairo_move_to(cr, w * 0.3, h * 0.2);
                cairo_line_to(cr, w * 0.7, h * 0.5);
                cairo_line_to(cr, w * 0.3, h * 0.8);
            } else if (s.kind == Kind::BackArrow) {
                cairo_move_to(cr, w * 0.7, h * 0.2);
                cairo_line_to(cr, w * 0.3, h * 0.5);
                cairo_line_to(cr, w * 0.7, h * 0.8);
            } else {
                cairo_move_to(cr, w * 0.2, h * 0.35);
                cairo_line_to(cr, w * 0.5, h * 0.65);
                cairo_line_to(cr, w * 0.8, h * 0.35);
            }
            // A second colour is a halo under the stroke, so the mark reads on light and dark
            // grounds alike.
            if (s.b.r != s.a.r || s.b.g != s.a.g || s.b.b != s.a.b) {
                setRgb(cr, s.b);
                cairo_set_line_width(cr, m / 6 + 2);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_stroke_preserve(cr);
                cairo_set_line_width(cr, m / 6);
            }
            setRgb(cr, s.a);
            cairo_stroke(cr);
            break;
        case Kind::Disc:
            cairo_arc(cr, w / 2, h / 2, m / 2 - 1, 0, 2 * M_PI);
            setRgb(cr, s.a);
            cairo_fill_preserve(cr);
            setRgb(cr, s.b);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            break;
        case Kind::Star: {
            const double cx = w / 2, cy = h / 2 + m * 0.04, outer = m * 0.46, inner = outer * 0.4;
            for (int i = 0; i < 10; ++i) {
                const double angle = -M_PI / 2 + i * M_PI / 5;
                const double r = i % 2 ? inner : outer;
                if (i == 0)
                    cairo_move_to(cr, cx + r * std::cos(angle), cy + r * std::sin(angle));
                else
                    cairo_line_to(cr, cx + r * std::cos(angle), cy + r * std::sin(angle));
            }
            cairo_close_path(cr);
            setRgb(cr, s.a);
            if (s.flag) cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            break;
        }
        case Kind::Picture:
        case Kind::Broken:
            setRgb(cr, kGreyLight);
            cairo_paint(cr);
            setRgb(cr, kGrey);
            cairo_set_line_width(cr, 2);
            cairo_rectangle(cr, 1, 1, w - 2, h - 2);
            cairo_stroke(cr);
            if (s.kind == Kind::Picture) {
                setRgb(cr, kGreyDark);
                cairo_move_to(cr, w * 0.15, h * 0.8);
                cairo_line_to(cr, w * 0.4, h * 0.45);
                cairo_line_to(cr, w * 0.6, h * 0.65);
                cairo_line_to(cr, w * 0.72, h * 0.52);
                cairo_line_to(cr, w * 0.85, h * 0.8);
                cairo_close_path(cr);
                cairo_fill(cr);
                cairo_arc(cr, w * 0.72, h * 0.28, m * 0.08, 0, 2 * M_PI);
                cairo_fill(cr);
            } else {
                setRgb(cr, kRed);
                cairo_set_line_width(cr, m / 10);
                cairo_move_to(cr, w * 0.3, h * 0.3);
                cairo_line_to(cr, w * 0.7, h * 0.7);
                cairo_move_to(cr, w * 0.7, h * 0.3);
                cairo_line_to(cr, w * 0.3, h * 0.7);
                cairo_stroke(cr);
            }
            break;
        case Kind::Magnifier:
            setRgb(cr, s.a);
            cairo_set_line_width(cr, m / 8);
            cairo_arc(cr, w * 0.42, h * 0.42, m * 0.27, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_move_to(cr, w * 0.62, h * 0.62);
            cairo_line_to(cr, w * 0.88, h * 0.88);
            cairo_stroke(cr);
            break;
        case Kind::Switch:
            drawSwitch(cr, 0, w, h, s.flag);
            break;
        case Kind::SwitchStrip:
            // Each end is a whole switch of the view's proportions: the switch shows the
            // left end when on and slides the strip to its right end when off.
            drawSwitch(cr, 0, h * kSwitchAspect, h, true);
            drawSwitch(cr, w - h * kSwitchAspect, h * kSwitchAspect, h, false);
            break;
        case Kind::Backdrop:
            verticalGradient(cr, h, s.a, s.b);
            cairo_paint(cr);
            setRgb(cr, kWhite, 0.12);
            cairo_arc(cr, w * 0.8, h * 0.15, w * 0.45, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Kind::Line:
            setRgb(cr, s.a);
            cairo_paint(cr);
            break;
        case Kind::Cross:
            cairo_arc(cr, w / 2, h / 2, m / 2 - 1, 0, 2 * M_PI);
            setRgb(cr, s.a);
            cairo_fill(cr);
            setRgb(cr, kWhite);
            cairo_set_line_width(cr, m / 9);
            cairo_move_to(cr, w * 0.33, h * 0.33);
            cairo_line_to(cr, w * 0.67, h * 0.67);
            cairo_move_to(cr, w * 0.67, h * 0.33);
            cairo_line_to(cr, w * 0.33, h * 0.67);
            cairo_stroke(cr);
            break;
        case Kind::Pin:
            cairo_move_to(cr, w / 2, h - 1);
            cairo_line_to(cr, w * 0.18, h * 0.45);
            cairo_arc(cr, w / 2, h * 0.36, w * 0.34, M_PI * 0.85, M_PI * 2.15);
            cairo_close_path(cr);
            setRgb(cr, s.a);
            cairo_fill(cr);
            cairo_arc(cr, w / 2, h * 0.36, w * 0.13, 0, 2 * M_PI);
            setRgb(cr, kWhite);
            cairo_fill(cr);
            break;
        case Kind::Radio:
            setRgb(cr, s.a);
            cairo_set_line_width(cr, m / 10);
            cairo_arc(cr, w / 2, h / 2, m / 2 - m / 10, 0, 2 * M_PI);
            cairo_stroke(cr);
            if (s.flag) {
                cairo_arc(cr, w / 2, h / 2, m / 4, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            break;
        case Kind::Check:
            setRgb(cr, s.a);
            cairo_set_line_width(cr, m / 10);
            roundedRect(cr, m / 10, m / 10, w - m / 5, h - m / 5, m / 6);
            if (s.flag) {
                cairo_fill(cr);
                setRgb(cr, kWhite);
                cairo_set_line_width(cr, m / 8);
                cairo_move_to(cr, w * 0.27, h * 0.52);
                cairo_line_to(cr, w * 0.44, h * 0.70);
                cairo_line_to(cr, w * 0.75, h * 0.32);
            }
            cairo_stroke(cr);
            break;
        case Kind::Camera:
            setRgb(cr, s.a);
            roundedRect(cr, w * 0.08, h * 0.28, w * 0.84, h * 0.62, m / 8);
            cairo_fill(cr);
            cairo_rectangle(cr, w * 0.35, h * 0.14, w * 0.3, h * 0.16);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_arc(cr, w / 2, h * 0.59, m * 0.2, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_arc(cr, w / 2, h * 0.59, m * 0.12, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case Kind::Barcode: {
            // Bars of one, two or three units from a fixed pattern, then a red scan line.
            static const int kBarUnits[] = {1, 0, 2, 0, 1, 1, 0, 3, 0, 1, 0, 2, 1, 0, 1, 3, 0, 1};
            int units = 0;
            for (int bar : kBarUnits) units += bar == 0 ? 1 : bar;
            const double unit = w / (units + 4);
            double x = unit * 2;
            setRgb(cr, s.a);
            for (int bar : kBarUnits) {
                const double width = bar == 0 ? unit : unit * bar;
                if (bar != 0) {
                    cairo_rectangle(cr, x, h * 0.12, width, h * 0.76);
                    cairo_fill(cr);
                }
                x += width;
            }
            setRgb(cr, s.b, 0.85);
            cairo_set_line_width(cr, std::fmax(1, h * 0.06));
            cairo_move_to(cr, w * 0.06, h / 2);
            cairo_line_to(cr, w * 0.94, h / 2);
            cairo_stroke(cr);
            break;
        }
        case Kind::Tick:
            setRgb(cr, s.a);
            cairo_set_line_width(cr, std::fmax(2, m / 6));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_move_to(cr, w * 0.12, h * 0.52);
            cairo_line_to(cr, w * 0.40, h * 0.82);
            cairo_line_to(cr, w * 0.88, h * 0.18);
            cairo_stroke(cr);
            break;
        case Kind::ThemeMan:
        case Kind::ThemeAdd:
        case Kind::ThemePic:
        case Kind::ThemeBook:
        case Kind::ThemeCal:
        case Kind::ThemeList:
            drawThemeIcon(cr, s);
            break;
        case Kind::Car:
        case Kind::Bus:
        case Kind::Walker:
            drawTravelMode(cr, s);
            break;
        case Kind::Arc:
            setRgb(cr, s.a);
            cairo_set_line_width(cr, m / 16);
            cairo_arc(cr, w / 2, h / 2, m / 2 - m / 16, -M_PI / 2, M_PI);
            cairo_stroke(cr);
            break;
        case Kind::Play:
            setRgb(cr, s.a);
            cairo_move_to(cr, w * 0.28, h * 0.18);
            cairo_line_to(cr, w * 0.84, h * 0.5);
            cairo_line_to(cr, w * 0.28, h * 0.82);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Kind::Pause:
            setRgb(cr, s.a);
            roundedRect(cr, w * 0.22, h * 0.18, w * 0.2, h * 0.64, m / 20);
            roundedRect(cr, w * 0.58, h * 0.18, w * 0.2, h * 0.64, m / 20);
            cairo_fill(cr);
            break;
        case Kind::Redo:
            setRgb(cr, s.a);
            cairo_set_line_width(cr, m / 9);
            cairo_arc(cr, w / 2, h / 2, m * 0.32, -M_PI * 0.35, M_PI * 1.45);
            cairo_stroke(cr);
            cairo_move_to(cr, w * 0.62, h * 0.06);
            cairo_line_to(cr, w * 0.86, h * 0.26);
            cairo_line_to(cr, w * 0.56, h * 0.36);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Kind::StateLoading:
        case Kind::StateWaiting:
        case Kind::StateStopped:
        case Kind::StateFailed:
        case Kind::StateDone:
            drawState(cr, s);
            break;
        case Kind::MoreSend:
        case Kind::MoreAccount:
        case Kind::MoreKey:
        case Kind::MoreData:
        case Kind::MoreRefresh:
        case Kind::MoreDownload:
        case Kind::MoreBin:
        case Kind::MoreAbout:
        case Kind::MoreAdvice:
        case Kind::MoreSwitch:
        case Kind::MorePhone:
            drawMoreIcon(cr, s);
            break;
        case Kind::FieldPerson:
        case Kind::FieldLock:
            drawFieldMark(cr, s);
            break;
        case Kind::Logo:
            drawLogo(cr, s);
            break;
        case Kind::TopicStore:
        case Kind::TopicMoney:
        case Kind::TopicCheck:
        case Kind::TopicMarket:
        case Kind::TopicBoard:
        case Kind::TopicClock:
        case Kind::TopicPanel:
        case Kind::TopicInterview:
        case Kind::TopicCar:
        case Kind::TopicSignIn:
        case Kind::TopicSignOut:
        case Kind::TopicLeave:
        case Kind::TopicFlag:
        case Kind::TopicSandglass:
        case Kind::TopicMedal:
            drawTopicIcon(cr, s);
            break;
        case Kind::Pen:
            cairo_save(cr);
            cairo_translate(cr, w / 2, h / 2);
            cairo_rotate(cr, -M_PI / 4);
            setRgb(cr, s.a);
            // The body, its end band and the sharpened point.
            cairo_rectangle(cr, -m * 0.16, -m * 0.12, m * 0.58, m * 0.24);
            cairo_fill(cr);
            cairo_move_to(cr, -m * 0.20, -m * 0.12);
            cairo_line_to(cr, -m * 0.46, 0);
            cairo_line_to(cr, -m * 0.20, m * 0.12);
            cairo_close_path(cr);
            cairo_fill(cr);
            setRgb(cr, kWhite);
            cairo_set_line_width(cr, std::fmax(1, m / 20));
            cairo_move_to(cr, m * 0.28, -m * 0.12);
            cairo_line_to(cr, m * 0.28, m * 0.12);
            cairo_stroke(cr);
            cairo_restore(cr);
            break;
        case Kind::Eraser:
            cairo_save(cr);
            cairo_translate(cr, w / 2, h * 0.46);
            cairo_rotate(cr, -M_PI / 5);
            setRgb(cr, s.a);
            cairo_set_line_width(cr, std::fmax(1.2, m / 12));
            roundedRect(cr, -m * 0.38, -m * 0.17, m * 0.76, m * 0.34, m / 16);
            cairo_stroke(cr);
            roundedRect(cr, -m * 0.38, -m * 0.17, m * 0.34, m * 0.34, m / 16);
            cairo_fill(cr);
            cairo_restore(cr);
            setRgb(cr, s.a, 0.6);
            cairo_set_line_width(cr, std::fmax(1, m / 16));
            cairo_move_to(cr, w * 0.12, h * 0.88);
            cairo_line_to(cr, w * 0.88, h * 0.88);
            cairo_stroke(cr);
            break;
        case Kind::Backspace:
            setRgb(cr, s.a);
            cairo_set_line_width(cr, std::fmax(1.2, m / 12));
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_move_to(cr, w * 0.06, h * 0.5);
            cairo_line_to(cr, w * 0.32, h * 0.2);
            cairo_line_to(cr, w * 0.94, h * 0.2);
            cairo_line_to(cr, w * 0.94, h * 0.8);
            cairo_line_to(cr, w * 0.32, h * 0.8);
            cairo_close_path(cr);
            cairo_stroke(cr);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr, w * 0.50, h * 0.36);
            cairo_line_to(cr, w * 0.78, h * 0.64);
            cairo_move_to(cr, w * 0.78, h * 0.36);
            cairo_line_to(cr, w * 0.50, h * 0.64);
            cairo_stroke(cr);
            break;
        case Kind::SignSingle: {
            setRgb(cr, s.a);
            cairo_set_line_width(cr, std::fmax(1, m / 16));
            roundedRect(cr, w * 0.06, h * 0.06, w * 0.88, h * 0.88, m / 8);
            cairo_stroke(cr);
            cairo_select_font_face(cr, "WenQuanYi Micro Hei", CAIRO_FONT_SLANT_NORMAL,
                                   CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, m * 0.68);
            cairo_text_extents_t extents;
            cairo_text_extents(cr, "字", &extents);
            cairo_move_to(cr, (w - extents.width) / 2 - extents.x_bearing,
                          (h - extents.height) / 2 - extents.y_bearing);
            cairo_show_text(cr, "字");
            break;
        }
        case Kind::SignJoined:
            setRgb(cr, s.a);
            cairo_set_line_width(cr, std::fmax(1.5, m / 10));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_move_to(cr, w * 0.06, h * 0.62);
            cairo_curve_to(cr, w * 0.20, h * 0.10, w * 0.30, h * 0.95, w * 0.40, h * 0.55);
            cairo_curve_to(cr, w * 0.50, h * 0.10, w * 0.60, h * 0.95, w * 0.70, h * 0.55);
            cairo_curve_to(cr, w * 0.78, h * 0.25, w * 0.86, h * 0.30, w * 0.94, h * 0.40);
            cairo_stroke(cr);
            break;
    }
}

const std::vector<Spec> kImages = {
    // Bars and section backgrounds.
    // A light bar: the titles and the bar buttons' texts on it are dark grey.
    {"nav_navbg.png", 320, 44, Kind::Bar, {0.98, 0.98, 0.99}, {0.91, 0.92, 0.94}},
    {"tabbar_bg.png", 320, 49, Kind::Bar, {0.25, 0.27, 0.30}, {0.10, 0.11, 0.12}},
    {"tabbarbg.png", 320, 49, Kind::Bar, {0.25, 0.27, 0.30}, {0.10, 0.11, 0.12}},
    {"tabview_bg.png", 320, 49, Kind::Bar, kWhite, kGreyLight},
    {"tbv_sectionheadbg.png", 320, 22, Kind::Bar, kGreyLight, kGrey},
    {"tableviewheaderbg.png", 320, 60, Kind::Bar, kGreyLight, kGrey},
    {"fl_headbg.png", 320, 40, Kind::Bar, kWhite, kGreyLight},
    {"ab_sectionviewbg.png", 320, 22, Kind::Bar, kGreyLight, kGrey},
    {"ppvcl_toolbarbg.png", 320, 44, Kind::Bar, {0.2, 0.2, 0.2}, {0.05, 0.05, 0.05}},
    {"infocollecttbr_bg.png", 320, 44, Kind::Bar, kGreyLight, kGrey},
    {"searchbar_bg.png", 320, 44, Kind::Bar, kGreyLight, kGrey},
    {"MessageEntryBackground.png", 320, 40, Kind::Bar, kGreyLight, kGrey},
    {"tb_infonotibg.png", 320, 30, Kind::Bar, {1.0, 0.97, 0.85}, {0.98, 0.90, 0.70}},
    // Resizable fields and buttons.
    {"searchbar_input_bg.png", 30, 30, Kind::Field, kWhite, kGrey},
    {"MessageEntryInputField.png", 30, 30, Kind::Frame, kWhite, kGrey},
    {"loginusername.png", 30, 30, Kind::FieldPerson, kWhite, kGrey},
    {"loginpassword.png", 30, 30, Kind::FieldLock, kWhite, kGrey},
    {"login_table_border.png", 30, 30, Kind::Field, kWhite, kGrey},
    {"ddbtn_bg_normal.png", 30, 30, Kind::Field, kWhite, kGrey},
    {"gtv_group_bg.png", 30, 30, Kind::Field, kWhite, kGrey},
    {"gtv_cell_bg_blue.png", 30, 30, Kind::Field, {0.20, 0.60, 0.86}, {0.16, 0.50, 0.73}},
    {"nkb_btnbg_white.png", 30, 30, Kind::Button, kWhite, kGreyLight},
    {"nkb_btnbg_gray.png", 30, 30, Kind::Button, kGrey, kGreyDark},
    {"newtag_bg.png", 24, 16, Kind::Button, kRed, {0.7, 0.1, 0.1}, false, "new"},
    {"barleftbtn_normal.png", 50, 30, Kind::Button, kWhite, kGreyLight},
    {"barleftbtn_press.png", 50, 30, Kind::Button, kGreyLight, kGrey},
    {"barrightbtn_normal.png", 50, 30, Kind::Button, kWhite, kGreyLight},
    {"barrightbtn_press.png", 50, 30, Kind::Button, kGreyLight, kGrey},
    {"searchbar_btn_normal.png", 50, 30, Kind::Button, kWhite, kGreyLight},
    {"MessageEntrySendButton.png", 60, 30, Kind::Button, kSky, kNavy, false, "发送"},
    {"infocollecttbr_btn_normal.png", 50, 30, Kind::Button, kWhite, kGreyLight},
    {"editareart_btn_normal.png", 50, 30, Kind::Button, kWhite, kGreyLight},
    {"tabbar_selectedbg.png", 64, 49, Kind::Button, {0.35, 0.37, 0.40}, {0.2, 0.21, 0.22}},
    {"tabbar_move.png", 64, 49, Kind::Button, {0.35, 0.37, 0.40}, {0.2, 0.21, 0.22}},
    {"multplegrouprtng.png", 30, 30, Kind::Field, kWhite, kGrey},
    {"tprt_bg_single.png", 30, 30, Kind::Field, kWhite, kGrey},
    {"tprt_bg_multi.png", 30, 30, Kind::Field, kWhite, kGrey},
    // Arrows and marks.
    {"refresh_head.png", 24, 48, Kind::Arrow, kGreyDark, kGreyDark},
    {"cellarrow.png", 10, 14, Kind::Chevron, kGreyDark, kGreyDark},
    {"gtv_cell_disclosure.png", 10, 14, Kind::Chevron, kGreyDark, kGreyDark},
    {"ddbtn_button_arrow.png", 14, 10, Kind::DownChevron, kGreyDark, kGreyDark},
    // Shown on white table rows and on title bars light or dark: dark ink with a white halo.
    {"img_dropdowninstruct.png", 14, 10, Kind::DownChevron, kInk, kWhite},
    {"nav_back.png", 14, 22, Kind::BackArrow, kWhite, kWhite},
    {"pb_backarrow_normal.png", 30, 30, Kind::BackArrow, kGreyDark, kGreyDark},
    {"pb_backarrow_selected.png", 30, 30, Kind::BackArrow, kSky, kSky},
    {"gtv_cell_sepline.png", 2, 20, Kind::Line, kGrey, kGrey},
    {"searchbar_leftsearch.png", 16, 16, Kind::Magnifier, kGreyDark, kGreyDark},
    {"btn_mapsearch.png", 30, 30, Kind::Magnifier, kNavy, kNavy},
    {"map_cancel.png", 24, 24, Kind::Cross, kGreyDark, kGreyDark},
    {"sq_del.png", 24, 24, Kind::Cross, kRed, kRed},
    // Download states: in progress, waiting, stopped, failed, finished.
    {"download_d.png", 24, 24, Kind::StateLoading, kStateBlue, kWhite},
    {"download_w.png", 24, 24, Kind::StateWaiting, kStateGrey, kWhite},
    {"download_s.png", 24, 24, Kind::StateStopped, kStateAmber, kStateInk},
    {"download_f.png", 24, 24, Kind::StateFailed, kStateRed, kWhite},
    {"download_o.png", 24, 24, Kind::StateDone, kStateGreen, kWhite},
    // Status discs.
    {"info_noti_unread.png", 12, 12, Kind::Disc, kRed, kRed},
    {"info_noti_read.png", 12, 12, Kind::Disc, kGrey, kGrey},
    {"prt_btn_selected.png", 22, 22, Kind::Disc, kSky, kNavy},
    {"ab_phone_normal.png", 30, 30, Kind::Disc, kGreen, kGreen},
    {"ab_phone_selected.png", 30, 30, Kind::Disc, {0.1, 0.45, 0.2}, {0.1, 0.45, 0.2}},
    {"ab_userheadicon.png", 36, 36, Kind::Disc, kSky, kSky},
    {"ab_call.png", 26, 26, Kind::Disc, kGreen, kGreen},
    {"ab_call_selected.png", 26, 26, Kind::Disc, {0.1, 0.45, 0.2}, {0.1, 0.45, 0.2}},
    {"ab_sendmsg.png", 26, 26, Kind::Disc, kSky, kSky},
    {"ab_sendmsg_selected.png", 26, 26, Kind::Disc, kNavy, kNavy},
    {"ab_detail.png", 26, 26, Kind::Disc, kOrange, kOrange},
    {"ab_detail_selected.png", 26, 26, Kind::Disc, {0.75, 0.4, 0.08}, {0.75, 0.4, 0.08}},
    {"abd_headbg.png", 320, 220, Kind::Backdrop, kSky, kNavy},
    {"abd_op_bg.png", 320, 48, Kind::Bar, kNavy, {0.12, 0.28, 0.5}},
    {"abd_sep_mid.png", 1, 48, Kind::Line, kGrey, kGrey},
    {"abd_head.png", 64, 64, Kind::Disc, kWhite, kWhite},
    {"abd_call.png", 20, 20, Kind::Disc, kGreen, kGreen},
    {"abd_sms.png", 20, 20, Kind::Disc, kSky, kSky},
    {"img_hotline.png", 30, 30, Kind::Disc, kGreen, kGreen},
    {"btn_msp.png", 30, 30, Kind::Disc, kSky, kNavy},
    {"btn_infonoticomment.png", 30, 30, Kind::Disc, kSky, kNavy},
    {"moreViewAccount.png", 30, 30, Kind::MoreAccount, kSky, kNavy},
    {"moreViewSendingQueue.png", 30, 30, Kind::MoreSend, kOrange, kOrange},
    {"nkb_hidekeyboard.png", 30, 30, Kind::DownChevron, kGreyDark, kGreyDark},
    {"nkb_deletechar.png", 30, 30, Kind::BackArrow, kGreyDark, kGreyDark},
    {"nkb_clearall.png", 30, 30, Kind::Cross, kGreyDark, kGreyDark},
    {"logo.png", 100, 100, Kind::Logo, kSky, kNavy},
    {"defaultenterprise.png", 60, 60, Kind::Disc, kSky, kNavy},
    {"btn_favorite.png", 30, 30, Kind::Star, kGold, kGold, true},
    {"btn_unfavorite.png", 30, 30, Kind::Star, kGreyDark, kGreyDark, false},
    {"map_annotation_store.png", 24, 32, Kind::Pin, kRed, kRed},
    {"map_annotation_collected.png", 24, 32, Kind::Pin, kGold, kGold},
    {"map_userposition.png", 20, 20, Kind::Disc, kSky, kWhite},
    // Pictures.
    {"image_default.png", 80, 80, Kind::Picture, kGrey, kGrey},
    {"image_error.png", 80, 80, Kind::Broken, kGrey, kGrey},
    {"imagepicker_addphoto.png", 70, 70, Kind::AddTile, kGreyLight, kGreyDark},
    // Switches.
    // The switch is 51 x 31; its knob picture slides 55 points between on and off.
    {"switch_on.png", 51, 31, Kind::Switch, kGreen, kGreen, true},
    {"switch_off.png", 51, 31, Kind::Switch, kGrey, kGrey, false},
    {"switch.png", 106, 31, Kind::SwitchStrip, kGrey, kGrey, false},
    // Screens.
    {"Default.png", 320, 480, Kind::Backdrop, kSky, kNavy},
    {"Default-568h.png", 320, 568, Kind::Backdrop, kSky, kNavy},
    {"loginBackground.png", 320, 480, Kind::Backdrop, kSky, kNavy},
    {"loginbackground.png", 320, 480, Kind::Backdrop, kSky, kNavy},
    {"loginbackground568h.png", 320, 568, Kind::Backdrop, kSky, kNavy},
    {"aboutBackground.png", 320, 480, Kind::Backdrop, kWhite, kGreyLight},
    // Spreadsheet grid cells.
    {"gtv_cell_bg_selected.png", 30, 30, Kind::Field, {0.55, 0.75, 0.95}, kSky},
    {"select_unique.png", 20, 20, Kind::Radio, kSky, kSky, true},
    {"unselect_unique.png", 20, 20, Kind::Radio, kGreyDark, kGreyDark, false},
    {"select_multiple.png", 20, 20, Kind::Check, kSky, kSky, true},
    {"unselect_multiple.png", 20, 20, Kind::Check, kGreyDark, kGreyDark, false},
    {"tprt_camera_blue.png", 30, 24, Kind::Camera, kSky, kSky},
    {"tprt_camera_white.png", 30, 24, Kind::Camera, kWhite, kWhite},
    // Spreadsheet grid demo: the icon of the scan column.
    {"rtctrl_barcode.png", 30, 20, Kind::Barcode, kGreyDark, kRed},
    // Swipe menu rows: the mark at a row's right end that slides its menu open.
    {"sq_more.png", 24, 24, Kind::BackArrow, kGreyDark, kGreyDark},
    // Drill-down chooser: the mark of a chosen row.
    {"list_selected.png", 18, 14, Kind::Tick, kSky, kSky},
    // Form pages: a panel's title band, the mark of a finished tab and the tab strip's
    // selection window.
    {"rtpanel_title_bg.png", 30, 30, Kind::Bar, kWhite, kGreyLight},
    {"rttab_bgstate1.png", 14, 14, Kind::Check, kGreen, kGreen, true},
    {"tabview_bg_selected.png", 30, 30, Kind::Field, kSky, kNavy},
    // Tile wall: the six theme icons, white on the tiles' colours.
    {"mothemeiconman.png", 50, 50, Kind::ThemeMan, kWhite, kWhite},
    {"mothemeiconadd.png", 50, 50, Kind::ThemeAdd, kWhite, kWhite},
    {"mothemeiconpic.png", 50, 50, Kind::ThemePic, kWhite, kWhite},
    {"mothemeiconbook.png", 50, 50, Kind::ThemeBook, kWhite, kWhite},
    {"mothemeiconcal.png", 50, 50, Kind::ThemeCal, kWhite, kWhite},
    {"mothemeiconlist.png", 50, 50, Kind::ThemeList, kWhite, kWhite},
    // The built-in affair icons, white on the affair tiles' colours: the ones handed out in
    // turn and the ones chosen by an affair's name.
    {"topic_icon_store.png", 50, 50, Kind::TopicStore, kWhite, kWhite},
    {"topic_icon_list.png", 50, 50, Kind::ThemeList, kWhite, kWhite},
    {"topic_icon_add.png", 50, 50, Kind::ThemeAdd, kWhite, kWhite},
    {"topic_icon_calender.png", 50, 50, Kind::ThemeCal, kWhite, kWhite},
    {"topic_icon_money.png", 50, 50, Kind::TopicMoney, kWhite, kWhite},
    {"topic_icon_account.png", 50, 50, Kind::ThemeMan, kWhite, kWhite},
    {"topic_icon_check.png", 50, 50, Kind::TopicCheck, kWhite, kWhite},
    {"topic_icon_market.png", 50, 50, Kind::TopicMarket, kWhite, kWhite},
    {"topic_icon_board.png", 50, 50, Kind::TopicBoard, kWhite, kWhite},
    {"topic_icon_clock.png", 50, 50, Kind::TopicClock, kWhite, kWhite},
    {"topic_icon_panle.png", 50, 50, Kind::TopicPanel, kWhite, kWhite},
    {"topic_icon_interview.png", 50, 50, Kind::TopicInterview, kWhite, kWhite},
    {"topic_icon_car.png", 50, 50, Kind::TopicCar, kWhite, kWhite},
    {"topic_icon_signin.png", 50, 50, Kind::TopicSignIn, kWhite, kWhite},
    {"topic_icon_signout.png", 50, 50, Kind::TopicSignOut, kWhite, kWhite},
    {"topic_icon_askforleave.png", 50, 50, Kind::TopicLeave, kWhite, kWhite},
    {"topic_icon_flag.png", 50, 50, Kind::TopicFlag, kWhite, kWhite},
    {"topic_icon_sandglass.png", 50, 50, Kind::TopicSandglass, kWhite, kWhite},
    {"topic_icon_medal.png", 50, 50, Kind::TopicMedal, kWhite, kWhite},
    // Editing boards and the photo browser's toolbar: retake, edit, sign, remark, delete,
    // the handwriting board's backspace, continuous-writing mode and save, the pen and the
    // eraser; each plain and pressed.
    {"pb_retake_normal.png", 20, 20, Kind::Camera, kGreyDark, kGreyDark},
    {"pb_retake_selected.png", 20, 20, Kind::Camera, kSky, kSky},
    {"pb_palette_normal.png", 20, 20, Kind::Disc, kOrange, kOrange},
    {"pb_palette_selected.png", 20, 20, Kind::Disc, kSky, kSky},
    {"pb_sign_normal.png", 20, 20, Kind::SignSingle, kGreyDark, kGreyDark},
    {"pb_sign_selected.png", 20, 20, Kind::SignSingle, kSky, kSky},
    {"pb_remark_normal.png", 20, 20, Kind::Frame, kGreyDark, kGreyDark},
    {"pb_remark_selected.png", 20, 20, Kind::Frame, kSky, kSky},
    {"pb_del_normal.png", 20, 20, Kind::Cross, kRed, kRed},
    {"pb_del_selected.png", 20, 20, Kind::Cross, kSky, kSky},
    {"pb_backspace_normal.png", 20, 20, Kind::Backspace, kGreyDark, kGreyDark},
    {"pb_backspace_selected.png", 20, 20, Kind::Backspace, kSky, kSky},
    {"pb_signligature_normal.png", 20, 20, Kind::SignJoined, kGreyDark, kGreyDark},
    {"pb_signligature_selected.png", 20, 20, Kind::SignJoined, kSky, kSky},
    {"pb_save_normal.png", 20, 20, Kind::Check, kGreen, kGreen, true},
    {"pb_save_selected.png", 20, 20, Kind::Check, kSky, kSky, true},
    {"pb_pen_normal.png", 20, 20, Kind::Pen, kNavy, kNavy},
    {"pb_pen_selected.png", 20, 20, Kind::Pen, kSky, kSky},
    {"pb_erase_normal.png", 20, 20, Kind::Eraser, kGreyDark, kGreyDark},
    {"pb_erase_selected.png", 20, 20, Kind::Eraser, kSky, kSky},
    // Photo strip: the hint after the last photo that more can be seen by swiping.
    {"tprt_slipright.png", 32, 32, Kind::Chevron, kGreyDark, kGreyDark},
    // Tab bar, more menu and network status bar: the five tab icons (grey, and blue when
    // selected), the more menu's row icons and the status bar's transfer marks.
    {"tab_work.png", 30, 30, Kind::ThemeList, kGreyDark, kGreyDark},
    {"tab_work_selected.png", 30, 30, Kind::ThemeList, kSky, kSky},
    {"tab_info.png", 30, 30, Kind::ThemeBook, kGreyDark, kGreyDark},
    {"tab_info_selected.png", 30, 30, Kind::ThemeBook, kSky, kSky},
    {"tab_contacts.png", 30, 30, Kind::ThemeMan, kGreyDark, kGreyDark},
    {"tab_contacts_selected.png", 30, 30, Kind::ThemeMan, kSky, kSky},
    {"tab_map.png", 30, 30, Kind::Pin, kGreyDark, kGreyDark},
    {"tab_map_selected.png", 30, 30, Kind::Pin, kSky, kSky},
    {"tab_more.png", 30, 30, Kind::ThemeAdd, kGreyDark, kGreyDark},
    {"tab_more_selected.png", 30, 30, Kind::ThemeAdd, kSky, kSky},
    {"moreViewChangePassword.png", 30, 30, Kind::MoreKey, kGreen, kGreen},
    {"moreViewEnterpriseData.png", 30, 30, Kind::MoreData, kNavy, kNavy},
    {"moreViewUpdateTopic.png", 30, 30, Kind::MoreRefresh, kGold, kGold},
    {"moreViewDownload.png", 30, 30, Kind::MoreDownload, kSky, kSky},
    {"moreViewClearData.png", 30, 30, Kind::MoreBin, kRed, kRed},
    {"moreViewChangeEnterprise.png", 30, 30, Kind::MoreSwitch, kGreyDark, kGreyDark},
    {"moreViewPhoneNumber.png", 30, 30, Kind::MorePhone, kGreen, kGreen},
    {"moreViewAboutUs.png", 30, 30, Kind::MoreAbout, kSky, kNavy},
    {"moreViewAdvice.png", 30, 30, Kind::MoreAdvice, kOrange, kOrange},
    {"netstatusbar_upload.png", 14, 14, Kind::Disc, kSky, kSky},
    {"netstatusbar_upload_fail.png", 14, 14, Kind::Cross, kRed, kRed},
    {"netstatusbar_download.png", 14, 14, Kind::Arrow, kSky, kSky},
    {"netstatusbar_download_fail.png", 14, 14, Kind::Arrow, kRed, kRed},
    {"chart_line.png", 24, 24, Kind::Tick, kNavy, kNavy},
    {"chart_bar.png", 24, 24, Kind::Barcode, kNavy, kNavy},
    {"chart_pie.png", 24, 24, Kind::Disc, kNavy, kNavy},
    {"chart_shrink.png", 30, 30, Kind::Cross, kGreyDark, kGreyDark},
    {"chart_shrink_s.png", 30, 30, Kind::Cross, kNavy, kNavy},
    // The mark of a selected list tile: a white ticked box on the tile's colour.
    {"listrt_tile_selected.png", 24, 24, Kind::Check, {1, 1, 1}, {1, 1, 1}, true},
    // Route search: the travel buttons of the plan editor (grey, and blue when selected),
    // the plan's start and end markers with the line between them and the swap button, and
    // the small icons and arrow of the plan summaries and step lists.
    {"map_car_normal.png", 30, 30, Kind::Car, kGreyDark, kGreyDark},
    {"map_car_selected.png", 30, 30, Kind::Car, kSky, kSky},
    {"map_bus_normal.png", 30, 30, Kind::Bus, kGreyDark, kGreyDark},
    {"map_bus_selected.png", 30, 30, Kind::Bus, kSky, kSky},
    {"map_walk_normal.png", 30, 30, Kind::Walker, kGreyDark, kGreyDark},
    {"map_walk_selected.png", 30, 30, Kind::Walker, kSky, kSky},
    {"map_plan_link.png", 2, 16, Kind::Line, kGrey, kGrey},
    {"map_plan_position.png", 12, 12, Kind::Disc, kGreen, kWhite},
    {"map_plan_myposition.png", 12, 12, Kind::Disc, kSky, kWhite},
    {"map_plan_reverse.png", 20, 24, Kind::Arrow, kGreyDark, kGreyDark},
    {"map_car_small.png", 16, 16, Kind::Car, kNavy, kNavy},
    {"map_walk_small.png", 16, 16, Kind::Walker, kGreen, kGreen},
    {"map_subway_small.png", 16, 16, Kind::ThemeList, kRed, kRed},
    {"map_bus_small.png", 16, 16, Kind::Bus, kOrange, kOrange},
    {"map_dir_small.png", 8, 12, Kind::Chevron, kGreyDark, kGreyDark},
    // The pin a long press or the position screen drops, and the main map's stand-in pin.
    {"map_annotation_insertblue.png", 24, 32, Kind::Pin, kSky, kSky},
    {"map_annotation_fakeinsert.png", 24, 32, Kind::Pin, kGrey, kGrey},
    // The favourites list's swipe menu (edit, delete) and the map's tool box (list, search).
    {"sq_prior.png", 24, 24, Kind::ThemeList, kGreyDark, kGreyDark},
    {"sq_prior_sel.png", 24, 24, Kind::ThemeList, kSky, kSky},
    {"sq_del_sel.png", 24, 24, Kind::Cross, kSky, kSky},
    {"map_list.png", 24, 24, Kind::ThemeList, kGreyDark, kGreyDark},
    {"map_search.png", 24, 24, Kind::Magnifier, kGreyDark, kGreyDark},
    {"contactheader.png", 30, 30, Kind::Field, {0.80, 0.81, 0.83}, kGrey},
    // Download rows: the file kinds.
    {"file_image.png", 30, 30, Kind::ThemePic, kSky, kSky},
    {"file_word.png", 30, 30, Kind::ThemeList, kNavy, kNavy},
    {"file_excel.png", 30, 30, Kind::ThemeCal, kGreen, kGreen},
    {"file_ppt.png", 30, 30, Kind::ThemeBook, kOrange, kOrange},
    {"file_pdf.png", 30, 30, Kind::ThemeBook, kRed, kRed},
    {"file_txt.png", 30, 30, Kind::ThemeList, kGreyDark, kGreyDark},
    {"file_audio.png", 30, 30, Kind::Play, kSky, kSky},
    {"file_video.png", 30, 30, Kind::Camera, kNavy, kGreyLight},
    {"file_unknown.png", 30, 30, Kind::Frame, kGreyDark, kGreyDark},
    // The voice record control's buttons.
    {"recordrt_btn_frame.png", 66, 66, Kind::Radio, kSky, kSky},
    {"recordrt_processing.png", 66, 66, Kind::Arc, kNavy, kNavy},
    {"recordrt_btn_record.png", 30, 30, Kind::Disc, kRed, kRed},
    {"recordrt_btn_play.png", 30, 30, Kind::Play, kNavy, kNavy},
    {"recordrt_btn_pause.png", 30, 30, Kind::Pause, kNavy, kNavy},
    {"recordrt_btn_rerecord.png", 30, 30, Kind::Redo, kNavy, kNavy},
    {"recordrt_btn_download.png", 30, 30, Kind::Arrow, kSky, kSky},
    {"recordrt_btn_downloaderror.png", 30, 30, Kind::Cross, kRed, kRed},
    // The take-photo control's add tile and the pressed map button.
    {"tprt_bg_small.png", 60, 60, Kind::ThemeAdd, kSky, kSky},
    {"prt_btn_normal.png", 22, 22, Kind::Disc, kNavy, kNavy},
    {"sq_pause.png", 24, 24, Kind::Pause, kGreyDark, kGreyDark},
    {"sq_pause_sel.png", 24, 24, Kind::Pause, kSky, kSky},
    // Continue is a play mark beside the pause's two bars.
    {"sq_continue.png", 24, 24, Kind::Play, kGreyDark, kGreyDark},
    {"sq_continue_sel.png", 24, 24, Kind::Play, kSky, kSky},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (const Spec& image : kImages) {
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
        cairo_t* cr = cairo_create(surface);
        draw(cr, image);
        drawWord(cr, image);
        cairo_destroy(cr);
        const std::string path = folder + "/" + image.name;
        if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        cairo_surface_destroy(surface);
    }
    std::printf("%zu images in %s\n", kImages.size(), folder.c_str());
    return 0;
}
