#pragma once
// A chart axis: its visible and full tick ranges, the spacing between ticks, the tick
// labels' font, the grid-line style and the tag by which the chart's data source knows the
// chart. The chart factory makes the two axes, the data source configures them and the
// factory's layout writes the spacing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CAuxiliaryLine.h"
#include "CFontSet.h"
#include "Value.h"

// A range of tick indices: m_n1 ≤ 0 is the first (negative indices lie below zero),
// m_n2 ≥ 0 the last.
struct SAxisCoordRange {
    int32_t m_n1 = 0;
    int32_t m_n2 = 0;
    friend bool operator==(const SAxisCoordRange&, const SAxisCoordRange&) = default;
};

class CAxis : public Object {
public:
    static SAxisCoordRange SAxisCoordRangeMakex1(int32_t x1, int32_t x2) { return {x1, x2}; }

    CAxis() : _mainseqfont(std::make_shared<CFontSet>()) {}
    std::string className() const override { return "CAxis"; }

    // On the x axis: when the chart scrolls sideways, YES keeps the y axis still.
    bool m_bFloat() const { return _bFloat; }
    void setM_bFloat(bool on) { _bFloat = on; }
    // Points between neighbouring ticks.
    float m_nSeqperlength() const { return _nSeqperlength; }
    void setM_nSeqperlength(float length) { _nSeqperlength = length; }
    bool m_bShowmainseq() const { return _bShowmainseq; }
    void setM_bShowmainseq(bool on) { _bShowmainseq = on; }
    const std::shared_ptr<CFontSet>& m_mainseqfont() const { return _mainseqfont; }
    // When set, the chart draws a grid line at every tick but the zero tick.
    const std::shared_ptr<CAuxiliaryLine>& m_auxiliary() const { return _auxiliary; }
    void setM_auxiliary(std::shared_ptr<CAuxiliaryLine> line) { _auxiliary = std::move(line); }
    uint32_t m_nSecondseqcount() const { return _nSecondseqcount; }
    void setM_nSecondseqcount(uint32_t count) { _nSecondseqcount = count; }
    bool m_bShowSecondseq() const { return _bShowSecondseq; }
    void setM_bShowSecondseq(bool on) { _bShowSecondseq = on; }
    const std::vector<std::string>& m_arSecondtitle() const { return _arSecondtitle; }
    void setM_arSecondtitle(std::vector<std::string> titles) { _arSecondtitle = std::move(titles); }
    // Given back to the data source with every question, so one source serves many charts.
    const std::string& m_szTag() const { return _szTag; }
    void setM_szTag(std::string tag) { _szTag = std::move(tag); }
    int32_t m_coordpttitletype() const { return _coordpttitletype; }
    void setM_coordpttitletype(int32_t type) { _coordpttitletype = type; }
    // The y axis view draws its line only when YES (the x axis line is always drawn).
    bool m_bShowaxisline() const { return _bShowaxisline; }
    void setM_bShowaxisline(bool on) { _bShowaxisline = on; }
    // Tick marks are drawn only when YES; labels always are.
    bool m_bShowaxisseqline() const { return _bShowaxisseqline; }
    void setM_bShowaxisseqline(bool on) { _bShowaxisseqline = on; }

    // The visible tick range.
    SAxisCoordRange m_range() const { return _range; }
    void setM_range(SAxisCoordRange range) { _range = range; }
    int32_t m_nR1() const { return _range.m_n1; }
    void setM_nR1(int32_t n) { _range.m_n1 = n; }
    int32_t m_nR2() const { return _range.m_n2; }
    void setM_nR2(int32_t n) { _range.m_n2 = n; }
    // The tick range of all the data.
    SAxisCoordRange m_globalrange() const { return _globalrange; }
    void setM_globalrange(SAxisCoordRange range) { _globalrange = range; }
    int32_t m_nGr1() const { return _globalrange.m_n1; }
    void setM_nGr1(int32_t n) { _globalrange.m_n1 = n; }
    int32_t m_nGr2() const { return _globalrange.m_n2; }
    void setM_nGr2(int32_t n) { _globalrange.m_n2 = n; }

    // The side of its view the axis line and ticks lie on. x: 1 the top edge (the axis
    // below the plot), else the bottom. y: 2 the right edge with the labels to the left,
    // else the left edge with the labels to the right.
    int32_t m_tagdirection() const { return _tagdirection; }
    void setM_tagdirection(int32_t direction) { _tagdirection = direction; }

protected:
    int32_t _coordpttitletype = 0;
    int32_t _tagdirection = 0;

private:
    bool _bFloat = false;
    float _nSeqperlength = 0;
    bool _bShowmainseq = false;
    std::shared_ptr<CFontSet> _mainseqfont;
    std::shared_ptr<CAuxiliaryLine> _auxiliary;
    uint32_t _nSecondseqcount = 0;
    bool _bShowSecondseq = false;
    std::vector<std::string> _arSecondtitle;
    std::string _szTag;
    bool _bShowaxisline = true;
    bool _bShowaxisseqline = true;
    SAxisCoordRange _range;
    SAxisCoordRange _globalrange;
};
