/*
 * Builds constraints from visual format strings and solves constraints for a container's subviews.
 * A format is stripped of whitespace and read left to right by FormatReader into views, size lists
 * and connections; each pair of neighbours becomes one spacing constraint per predicate, plus
 * optional alignment constraints. Solving runs twice, horizontal then vertical: AxisSolver turns
 * each constraint of the axis into a linear equation over every placed view's position and size.
 * It reduces the equalities, fills open unknowns from current frames or intrinsic sizes, and
 * re-solves once with broken inequalities added as equalities, then writes bounds and centers.
 */
#include "NSLayoutConstraint.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "UIView.h"

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(
    UIView* item1, NSLayoutAttribute attribute1, NSLayoutRelation relation, UIView* item2,
    NSLayoutAttribute attribute2, CGFloat multiplier, CGFloat constant) {
    return std::make_shared<NSLayoutConstraint>(item1, attribute1, relation, item2, attribute2,
                                                multiplier, constant);
}

NSLayoutConstraint::NSLayoutConstraint(UIView* item1, NSLayoutAttribute attribute1,
                                       NSLayoutRelation relation, UIView* item2,
                                       NSLayoutAttribute attribute2, CGFloat multiplier,
                                       CGFloat constant)
    : m_item1(item1),
      m_attribute1(attribute1),
      m_relation(relation),
      m_item2(item2),
      m_attribute2(attribute2),
      m_multiplier(multiplier),
      m_constant(constant) {}

// --- Visual formats ---------------------------------------------------------------------

namespace {

// One term of a predicate list; predicate() fills either constant or viewName. A metric name
// resolves to its constant, and any other word is kept as a view name.
struct Predicate {
    NSLayoutRelation relation = NSLayoutRelation::Equal;
    std::optional<CGFloat> constant;  // a number or metric
    std::string viewName;             // or another view
};

// A cursor over the whitespace-free format. Reader methods advance m_pos past what they consumed
// and do not restore it on failure, so a failed read leaves the position wherever parsing stopped.
class FormatReader {
public:
    FormatReader(std::string_view text, const std::map<std::string, CGFloat>& metrics)
        : m_text(text), m_metrics(metrics) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Returns '\0' past the end, so take and the scanning loops stop at the end without separate
    // bounds checks.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++m_pos;
        return true;
    }
    // May return an empty string when the next character is not a letter, digit or underscore;
    // predicate() treats that as a missing term.
    std::string name() {
        size_t start = m_pos;
        while (!atEnd() && (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_')) {
            ++m_pos;
        }
        return std::string(m_text.substr(start, m_pos - start));
    }
    // Accepts digits and dots only, so no sign; strtod reads the longest valid prefix, so "1.5.2"
    // is consumed whole but yields 1.5.
    std::optional<CGFloat> number() {
        size_t start = m_pos;
        while (!atEnd() && (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '.')) {
            ++m_pos;
        }
        if (start == m_pos) return std::nullopt;
        return std::strtod(std::string(m_text.substr(start, m_pos - start)).c_str(), nullptr);
    }
    // relation? (number | metric | view) ('@' priority)?
    std::optional<Predicate> predicate() {
        Predicate p;
        // A lone '<', '>' or '=' without a following '=' fails; "==" and no relation at all both
        // leave the default Equal.
        if (take('<')) {
            if (!take('=')) return std::nullopt;
            p.relation = NSLayoutRelation::LessThanOrEqual;
        } else if (take('>')) {
            if (!take('=')) return std::nullopt;
            p.relation = NSLayoutRelation::GreaterThanOrEqual;
        } else if (take('=')) {
            if (!take('=')) return std::nullopt;
        }
        // A leading digit or dot makes the term a number; only otherwise is the word looked up as
        // a metric and, failing that, kept as a view name.
        if (auto n = number()) {
            p.constant = *n;
        } else {
            std::string word = name();
            if (word.empty()) return std::nullopt;
            auto metric = m_metrics.find(word);
            if (metric != m_metrics.end()) {
                p.constant = metric->second;
            } else {
                p.viewName = word;
            }
        }
        if (take('@')) {
            if (!number()) name();  // priorities are read and not modelled
        }
        return p;
    }
    // '(' predicate (',' predicate)* ')'
    std::optional<std::vector<Predicate>> predicateList() {
        std::vector<Predicate> list;
        if (!take('(')) return std::nullopt;
        // At least one predicate is required, so "()" fails, and so does a trailing comma, because
        // predicate() then meets ')' and reads an empty name.
        do {
            auto p = predicate();
            if (!p) return std::nullopt;
            list.push_back(*p);
        } while (take(','));
        if (!take(')')) return std::nullopt;
        return list;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    const std::map<std::string, CGFloat>& m_metrics;
};

// A connection between two elements: its predicates, or none for adjacency.
struct Connection {
    bool present = false;  // "-" was written
    std::vector<Predicate> predicates;
};

// Resets connection first so a previous one never leaks into this one. No '-' means adjacency
// (present stays false); a bare '-' followed by '[' or '|' means standard spacing with no
// predicates; "-N-", "-(list)-" and "-word-" carry predicates and need the closing '-'. Returns
// false, with error set, only for malformed spacing.
bool readConnection(FormatReader& reader, Connection& connection, std::string& error) {
    connection = Connection{};
    if (!reader.take('-')) return true;
    connection.present = true;
    if (reader.peek() == '(') {
        auto list = reader.predicateList();
        if (!list || !reader.take('-')) {
            error = "unreadable spacing";
            return false;
        }
        connection.predicates = *list;
    } else if (auto n = reader.number()) {
        Predicate p;
        p.constant = *n;
        connection.predicates.push_back(p);
        if (!reader.take('-')) {
            error = "spacing without a closing '-'";
            return false;
        }
    } else if (std::isalpha(static_cast<unsigned char>(reader.peek()))) {
        auto p = reader.predicate();
        if (!p || !reader.take('-')) {
            error = "unreadable spacing";
            return false;
        }
        connection.predicates.push_back(*p);
    }
    return true;
}

}  // namespace

std::vector<std::shared_ptr<NSLayoutConstraint>> NSLayoutConstraint::constraintsWithVisualFormat(
    std::string_view format, unsigned options, const std::map<std::string, CGFloat>& metrics,
    const std::map<std::string, UIView*>& views, std::string* errorOut) {
    std::vector<std::shared_ptr<NSLayoutConstraint>> out;
    // All whitespace is removed first, so "H: | - [a]" reads like "H:|-[a]".
    std::string compact;
    for (char c : format) {
        if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
    }
    std::string error;
    // Every error path returns an empty vector, discarding constraints already built, and writes
    // the text only when errorOut is non-null.
    auto fail = [&](std::string text) {
        if (errorOut) *errorOut = std::move(text);
        return std::vector<std::shared_ptr<NSLayoutConstraint>>{};
    };

    bool vertical = false;
    std::string_view body = compact;
    // Without an "X:" prefix the format is horizontal; any letter other than H or V before ':' is
    // an error.
    if (body.size() >= 2 && body[1] == ':') {
        if (body[0] == 'V') {
            vertical = true;
        } else if (body[0] != 'H') {
            return fail("unknown orientation");
        }
        body.remove_prefix(2);
    }
    // The axis picks the attributes used below for the leading edge, trailing edge and extent;
    // "V:" uses Top, Bottom and Height.
    const NSLayoutAttribute lead = vertical ? NSLayoutAttribute::Top : NSLayoutAttribute::Left;
    const NSLayoutAttribute trail = vertical ? NSLayoutAttribute::Bottom : NSLayoutAttribute::Right;
    const NSLayoutAttribute extent =
        vertical ? NSLayoutAttribute::Height : NSLayoutAttribute::Width;

    auto lookup = [&](const std::string& name) -> UIView* {
        auto it = views.find(name);
        return it == views.end() ? nullptr : it->second;
    };

    FormatReader reader(body, metrics);
    // pending holds the connection read after the previous element; the next view or the closing
    // '|' consumes it.
    bool leadingEdge = reader.take('|');
    Connection pending;
    if (leadingEdge && !readConnection(reader, pending, error)) return fail(error);

    std::vector<UIView*> chain;
    // With no predicates, adjacency gives spacing 0 and a bare '-' gives the standard value, e.g.
    // "[a]-[b]" makes b.Left == a.Right + 8. Each predicate gives its own constraint, so
    // "-(>=4,<=12)-" yields two. Returns false on a predicate holding a view name; constraints
    // already pushed remain in out, but the caller then fails and returns none of them.
    auto spacingConstraints = [&](UIView* first, NSLayoutAttribute firstAttr, UIView* second,
                                  NSLayoutAttribute secondAttr, const Connection& c,
                                  CGFloat standard) {
        // second.secondAttr  rel  first.firstAttr + spacing
        if (c.predicates.empty()) {
            out.push_back(constraintWithItem(second, secondAttr, NSLayoutRelation::Equal, first,
                                             firstAttr, 1, c.present ? standard : 0));
            return true;
        }
        for (const auto& p : c.predicates) {
            if (!p.constant) return false;  // a view name is no spacing
            out.push_back(constraintWithItem(second, secondAttr, p.relation, first, firstAttr, 1,
                                             *p.constant));
        }
        return true;
    };

    // Reads "[name(...)]" elements in turn; the loop ends at the first character that is not '['.
    while (reader.peek() == '[') {
        reader.take('[');
        std::string name = reader.name();
        UIView* view = lookup(name);
        if (!view) return fail("unknown view '" + name + "'");
        // A size list constrains the view's extent: a constant relates the width or height alone
        // (no second item), and a view name relates the two extents with constant 0, e.g.
        // "[a(==b)]" gives a.Width == b.Width.
        if (reader.peek() == '(') {
            auto list = reader.predicateList();
            if (!list) return fail("unreadable size of '" + name + "'");
            for (const auto& p : *list) {
                if (p.constant) {
                    out.push_back(constraintWithItem(view, extent, p.relation, nullptr,
                                                     NSLayoutAttribute::NotAnAttribute, 1,
                                                     *p.constant));
                } else {
                    UIView* other = lookup(p.viewName);
                    if (!other) return fail("unknown view '" + p.viewName + "'");
                    out.push_back(
                        constraintWithItem(view, extent, p.relation, other, extent, 1, 0));
                }
            }
        }
        if (!reader.take(']')) return fail("missing ']'");

        // The first view is tied to the superview's leading edge only when the format began with
        // '|'; each later view is tied to the previous view's trailing edge.
        if (chain.empty()) {
            if (leadingEdge) {
                UIView* super = view->superview();
                if (!super) return fail("'|' without a superview");
                if (!spacingConstraints(super, lead, view, lead, pending,
                                        kLayoutStandardEdgeSpacing)) {
                    return fail("unreadable spacing");
                }
            }
        } else {
            if (!spacingConstraints(chain.back(), trail, view, lead, pending,
                                    kLayoutStandardSpacing)) {
                return fail("unreadable spacing");
            }
        }
        chain.push_back(view);
        // The connection after ']' is read now and waits for the next element.
        if (!readConnection(reader, pending, error)) return fail(error);
    }
    // A format with no view, including an empty one, fails.
    if (chain.empty()) return fail("no view");
    if (reader.take('|')) {
        UIView* super = chain.back()->superview();
        if (!super) return fail("'|' without a superview");
        // At the closing edge the superview comes second, so "[v]-|" gives super.Right == v.Right
        // + 20.
        if (!spacingConstraints(chain.back(), trail, super, trail, pending,
                                kLayoutStandardEdgeSpacing)) {
            return fail("unreadable spacing");
        }
    } else if (pending.present) {
        return fail("a connection leads nowhere");
    }
    if (!reader.atEnd()) return fail("unexpected text");

    // Each option bit is 1 << the attribute's numeric value, matching the NSLayoutFormatAlignAll
    // values; each view is aligned to the one before it, so n views give n − 1 constraints per
    // option set.
    static constexpr NSLayoutAttribute kAlignments[] = {
        NSLayoutAttribute::Left,    NSLayoutAttribute::Right,   NSLayoutAttribute::Top,
        NSLayoutAttribute::Bottom,  NSLayoutAttribute::Leading, NSLayoutAttribute::Trailing,
        NSLayoutAttribute::CenterX, NSLayoutAttribute::CenterY,
    };
    for (NSLayoutAttribute attr : kAlignments) {
        if ((options & (1u << static_cast<unsigned>(attr))) == 0) continue;
        for (size_t i = 1; i < chain.size(); ++i) {
            out.push_back(constraintWithItem(chain[i], attr, NSLayoutRelation::Equal, chain[i - 1],
                                             attr, 1, 0));
        }
    }
    return out;
}

// --- Solving ----------------------------------------------------------------------------

namespace {

// Leading, Trailing and NotAnAttribute count as horizontal here; equation() tests the second
// attribute only when it is not NotAnAttribute.
bool isVertical(NSLayoutAttribute a) {
    switch (a) {
        case NSLayoutAttribute::Top:
        case NSLayoutAttribute::Bottom:
        case NSLayoutAttribute::Height:
        case NSLayoutAttribute::CenterY:
        case NSLayoutAttribute::Baseline:
            return true;
        default:
            return false;
    }
}

// A linear expression over the unknowns (position and size of each placed view).
struct Expr {
    // One coefficient per unknown, laid out by posIndex and sizeIndex; the value is constant + Σ
    // coeffs·x.
    std::vector<double> coeffs;
    double constant = 0;
};

// Solves one axis. m_placed is borrowed by reference and must outlive the solver; its order fixes
// the index of each view's unknowns.
class AxisSolver {
public:
    AxisSolver(UIView& container, const std::vector<UIView*>& placed, bool vertical)
        : m_container(container), m_placed(placed), m_vertical(vertical) {}

    // Compares addresses only: an item of a constraint may be a view that is gone.
    bool isSubview(const UIView* view) const {
        for (const auto& sub : m_container.subviews()) {
            if (sub.get() == view) return true;
        }
        return false;
    }

    // Two unknowns per placed view: three views give positions x0..x2 and sizes x3..x5.
    size_t unknowns() const { return 2 * m_placed.size(); }
    // Positions come first, sizes after: when the equations leave something open, it is a
    // size (then taken from the content) rather than a position.
    size_t posIndex(size_t i) const { return i; }
    size_t sizeIndex(size_t i) const { return m_placed.size() + i; }

    // Expresses item.attr as an Expr. For a placed view it sets coefficients, e.g. Right = pos +
    // size and CenterX = pos + size/2. For the container or another subview it uses a constant
    // from the current rectangle. A null view or NotAnAttribute gives the zero expression, so the
    // constraint relates item1 to a constant.
    std::optional<Expr> term(UIView* view, NSLayoutAttribute attr) const {
        Expr e;
        e.coeffs.assign(unknowns(), 0);
        if (attr == NSLayoutAttribute::NotAnAttribute || !view) return e;
        // Leading and Trailing map to Left and Right with no direction handling, and Baseline maps
        // to Bottom.
        if (attr == NSLayoutAttribute::Leading) attr = NSLayoutAttribute::Left;
        if (attr == NSLayoutAttribute::Trailing) attr = NSLayoutAttribute::Right;
        if (attr == NSLayoutAttribute::Baseline) attr = NSLayoutAttribute::Bottom;
        auto it = std::find(m_placed.begin(), m_placed.end(), view);
        if (it != m_placed.end()) {
            size_t i = static_cast<size_t>(it - m_placed.begin());
            switch (attr) {
                case NSLayoutAttribute::Left:
                case NSLayoutAttribute::Top:
                    e.coeffs[posIndex(i)] = 1;
                    break;
                case NSLayoutAttribute::Right:
                case NSLayoutAttribute::Bottom:
                    e.coeffs[posIndex(i)] = 1;
                    e.coeffs[sizeIndex(i)] = 1;
                    break;
                case NSLayoutAttribute::CenterX:
                case NSLayoutAttribute::CenterY:
                    e.coeffs[posIndex(i)] = 1;
                    e.coeffs[sizeIndex(i)] = 0.5;
                    break;
                case NSLayoutAttribute::Width:
                case NSLayoutAttribute::Height:
                    e.coeffs[sizeIndex(i)] = 1;
                    break;
                default:
                    return std::nullopt;
            }
            return e;
        }
        // The container in its own bounds space, other subviews by their frames.
        CGRect r;
        // The container is read in its bounds space, the same space its subviews' frames use, so
        // edges of the container and of its subviews can be related directly.
        if (view == &m_container) {
            r = m_container.bounds();
        } else if (isSubview(view)) {
            r = view->frame();
        } else {
            // Not (or no longer) a view of this container: the constraint does not apply.
            return std::nullopt;
        }
        const double pos = m_vertical ? r.origin.y : r.origin.x;
        const double size = m_vertical ? r.size.height : r.size.width;
        switch (attr) {
            case NSLayoutAttribute::Left:
            case NSLayoutAttribute::Top:
                e.constant = pos;
                break;
            case NSLayoutAttribute::Right:
            case NSLayoutAttribute::Bottom:
                e.constant = pos + size;
                break;
            case NSLayoutAttribute::CenterX:
            case NSLayoutAttribute::CenterY:
                e.constant = pos + size / 2;
                break;
            case NSLayoutAttribute::Width:
            case NSLayoutAttribute::Height:
                e.constant = size;
                break;
            default:
                return std::nullopt;
        }
        return e;
    }

    // The constraint as "expression = 0" (item1 − m·item2 − c), if it is of this axis.
    std::optional<Expr> equation(const NSLayoutConstraint& c) const {
        // Constraints of the other axis are skipped, and so are mixed ones such as a Width tied to
        // a Height.
        if (isVertical(c.firstAttribute()) != m_vertical) return std::nullopt;
        if (c.secondAttribute() != NSLayoutAttribute::NotAnAttribute &&
            isVertical(c.secondAttribute()) != m_vertical) {
            return std::nullopt;
        }
        auto e1 = term(c.firstItem(), c.firstAttribute());
        auto e2 = term(c.secondItem(), c.secondAttribute());
        if (!e1 || !e2) return std::nullopt;
        Expr e = *e1;
        // An equation left with no unknown, e.g. between two unplaced views or with cancelling
        // terms, is dropped rather than checked.
        bool any = false;
        for (size_t k = 0; k < e.coeffs.size(); ++k) {
            e.coeffs[k] -= c.multiplier() * e2->coeffs[k];
            if (e.coeffs[k] != 0) any = true;
        }
        // Worked: b.Left == a.Right + 8 becomes x_b − x_a − w_a − 8 = 0.
        e.constant -= c.multiplier() * e2->constant + c.constant();
        if (!any) return std::nullopt;
        return e;
    }

    // Solves the equalities exactly; unknowns left open take their preferred values.
    std::vector<double> solve(const std::vector<Expr>& equations) const {
        const size_t n = unknowns();
        // Each row is augmented as coeffs | −constant, that is coeffs·x = −constant.
        std::vector<std::vector<double>> rows;
        for (const auto& e : equations) {
            std::vector<double> row(e.coeffs);
            row.push_back(-e.constant);
            rows.push_back(std::move(row));
        }
        // Reduced row echelon form with partial pivoting.
        std::vector<long> pivotRow(n, -1);
        size_t r = 0;
        // Gauss–Jordan elimination picks the largest entry in each column as pivot. A column whose
        // largest entry is below 1e-12 is left free, and the pivot column is cleared from every
        // other row. Rows that end without a pivot, such as repeated equalities, do not affect x.
        for (size_t col = 0; col < n && r < rows.size(); ++col) {
            size_t best = r;
            for (size_t k = r + 1; k < rows.size(); ++k) {
                if (std::fabs(rows[k][col]) > std::fabs(rows[best][col])) best = k;
            }
            if (std::fabs(rows[best][col]) < 1e-12) continue;
            std::swap(rows[r], rows[best]);
            const double p = rows[r][col];
            for (double& v : rows[r]) v /= p;
            for (size_t k = 0; k < rows.size(); ++k) {
                if (k == r || rows[k][col] == 0) continue;
                const double f = rows[k][col];
                for (size_t j = 0; j <= n; ++j) rows[k][j] -= f * rows[r][j];
            }
            pivotRow[col] = static_cast<long>(r);
            ++r;
        }
        // Free unknowns get their preferred values first, because each pivot value is its row's
        // right side minus the free unknowns times their coefficients.
        std::vector<double> x(n, 0);
        for (size_t col = 0; col < n; ++col) {
            if (pivotRow[col] < 0) x[col] = preferred(col);
        }
        for (size_t col = 0; col < n; ++col) {
            if (pivotRow[col] < 0) continue;
            const auto& row = rows[static_cast<size_t>(pivotRow[col])];
            double v = row[n];
            for (size_t j = 0; j < n; ++j) {
                // Only free columns need subtracting; other pivot columns are already zero in this
                // row.
                if (j != col && pivotRow[j] < 0) v -= row[j] * x[j];
            }
            x[col] = v;
        }
        return x;
    }

    // A free position keeps the frame origin; a free size takes the intrinsic content size on this
    // axis when it is not negative, otherwise the current frame size.
    double preferred(size_t col) const {
        const bool isSize = col >= m_placed.size();
        const UIView* view = m_placed[isSize ? col - m_placed.size() : col];
        const CGRect f = view->frame();
        if (!isSize) return m_vertical ? f.origin.y : f.origin.x;
        const CGSize intrinsic = view->intrinsicContentSize();
        const double natural = m_vertical ? intrinsic.height : intrinsic.width;
        if (natural >= 0) return natural;
        return m_vertical ? f.size.height : f.size.width;
    }

    // For an equation from equation() this is item1 − m·item2 − c, so a ≤ constraint holds at or
    // below 0 and a ≥ constraint at or above 0.
    static double evaluate(const Expr& e, const std::vector<double>& x) {
        double v = e.constant;
        for (size_t k = 0; k < x.size(); ++k) v += e.coeffs[k] * x[k];
        return v;
    }

private:
    UIView& m_container;
    const std::vector<UIView*>& m_placed;
    bool m_vertical;
};

}  // namespace

// Only subviews with translatesAutoresizingMaskIntoConstraints false become unknowns; without such
// a subview, or without constraints, nothing moves.
void solveLayoutConstraints(UIView& container,
                            const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    std::vector<UIView*> placed;
    for (const auto& sub : container.subviews()) {
        if (!sub->translatesAutoresizingMaskIntoConstraints()) placed.push_back(sub.get());
    }
    if (placed.empty() || constraints.empty()) return;

    std::vector<std::vector<double>> solutions;
    // Horizontal is solved first, so solutions[0] holds x and width and solutions[1] holds y and
    // height.
    for (bool vertical : {false, true}) {
        AxisSolver solver(container, placed, vertical);
        std::vector<Expr> equalities;
        std::vector<std::pair<Expr, NSLayoutRelation>> inequalities;
        for (const auto& c : constraints) {
            auto e = solver.equation(*c);
            if (!e) continue;
            if (c->relation() == NSLayoutRelation::Equal) {
                equalities.push_back(*e);
            } else {
                inequalities.emplace_back(*e, c->relation());
            }
        }
        auto x = solver.solve(equalities);
        // An inequality the solution breaks holds as an equality.
        bool broken = false;
        // Worked: a.Width >= 40 gives w_a − 40; with an intrinsic width of 30 the value is −10,
        // below −1e-9, so w_a = 40 joins the equalities for one more solve. Inequalities are
        // checked against the first solution only.
        for (const auto& [e, relation] : inequalities) {
            const double v = AxisSolver::evaluate(e, x);
            if ((relation == NSLayoutRelation::LessThanOrEqual && v > 1e-9) ||
                (relation == NSLayoutRelation::GreaterThanOrEqual && v < -1e-9)) {
                equalities.push_back(e);
                broken = true;
            }
        }
        if (broken) x = solver.solve(equalities);
        solutions.push_back(std::move(x));
    }
    const size_t n = placed.size();
    for (size_t i = 0; i < n; ++i) {
        // Negative sizes are clamped to 0 while the solved position is kept.
        const double x = solutions[0][i], w = std::max(0.0, solutions[0][n + i]);
        const double y = solutions[1][i], h = std::max(0.0, solutions[1][n + i]);
        UIView* view = placed[i];
        CGRect b = view->bounds();
        // The bounds change only when the size differs, keeping the bounds origin; the view is
        // then placed through its center, e.g. x 20 and w 100 give center x 70.
        if (b.size.width != w || b.size.height != h) {
            b.size = CGSize{w, h};
            view->setBounds(b);
        }
        view->setCenter(CGPoint{x + w / 2, y + h / 2});
    }
}
