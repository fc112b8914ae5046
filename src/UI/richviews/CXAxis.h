#pragma once
// The horizontal chart axis; its view is m_nHeight points high.

#include "CAxis.h"

class CXAxis : public CAxis {
public:
    // Title type 0, axis line at the top of its view (tag direction 1).
    CXAxis() {
        _coordpttitletype = 0;
        _tagdirection = 1;
    }
    std::string className() const override { return "CXAxis"; }

    // NO centres labels and line points half a spacing right of their tick, in the slot
    // the tick starts; YES puts them on the tick.
    bool m_bStartzeropoint() const { return _bStartzeropoint; }
    void setM_bStartzeropoint(bool on) { _bStartzeropoint = on; }
    float m_nHeight() const { return _nHeight; }
    void setM_nHeight(float height) { _nHeight = height; }
    // YES adds one tick with an empty label after the data source's titles.
    bool m_bExtendendtag() const { return _bExtendendtag; }
    void setM_bExtendendtag(bool on) { _bExtendendtag = on; }
    // YES fits one spacing fewer into the plot width where the layout honours it, so the
    // last tick of the range lands on the right edge.
    bool m_bFixendseq() const { return _bFixendseq; }
    void setM_bFixendseq(bool on) { _bFixendseq = on; }

private:
    bool _bStartzeropoint = false;
    float _nHeight = 30;
    bool _bExtendendtag = false;
    bool _bFixendseq = false;
};
