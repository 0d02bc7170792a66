// A text keeps its last measured size so that taps and frames do not lay it out again and again.
// What must never happen is a stale size: whatever changed since the last measure (the words,
// the font, its size, the box, the metrics themselves), the next size is the one a fresh text
// with the same settings gets.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/display.h"

namespace qh {
namespace {

// Metrics whose answer depends on every input, and which count how often they are asked.
class CountingMetrics final : public TextMetrics {
public:
    explicit CountingMetrics(double perChar) : perChar_(perChar) {}
    void measure(const std::string& font, double size, const std::string& text, double boxWidth, double& w,
                 double& h) const override {
        ++calls;
        // The letters count, not only their number: "9" and "0" differ.
        double letters = 0;
        for (unsigned char ch : text) letters += ch % 7 + 1;
        w = perChar_ * size * letters + static_cast<double>(font.size());
        if (boxWidth > 0 && w > boxWidth) w = boxWidth;
        h = size * (boxWidth > 0 ? 2 : 1);
    }
    mutable int calls = 0;

private:
    double perChar_;
};

struct Change {
    const char* name;
    std::function<void(Text&)> apply;
};

TEST(TextMeasure, AnyChangeSinceTheLastMeasureIsMeasuredAnew) {
    const Change changes[] = {
        {"text", [](Text& t) { t.text = "Score: 12345"; }},
        {"same length, other digits", [](Text& t) { t.text = "Score: 9"; }},
        {"font", [](Text& t) { t.font = "Cambria Italic"; }},
        {"font size", [](Text& t) { t.fontSize = 36; }},
        {"box width", [](Text& t) { t.boxWidth = 40; }},
        {"box height", [](Text& t) { t.boxHeight = 80; }},
    };
    const CountingMetrics metrics(0.5);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Text t;
        t.text = "Score: 0";
        t.font = "Lavanderia";
        t.fontSize = 20;
        double w0 = 0, h0 = 0;
        t.contentSize(metrics, w0, h0);
        c.apply(t);

        Text fresh;
        fresh.text = t.text;
        fresh.font = t.font;
        fresh.fontSize = t.fontSize;
        fresh.boxWidth = t.boxWidth;
        fresh.boxHeight = t.boxHeight;
        double w = 0, h = 0, fw = 0, fh = 0;
        t.contentSize(metrics, w, h);
        fresh.contentSize(metrics, fw, fh);
        EXPECT_EQ(w, fw);
        EXPECT_EQ(h, fh);
    }
}

TEST(TextMeasure, OtherMetricsMeasureAnewAndAnUnchangedTextIsNotLaidOutAgain) {
    const CountingMetrics narrow(0.5), wide(1.0);
    Text t;
    t.text = "x3";
    t.font = "Lavanderia";
    double w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
    t.contentSize(narrow, w1, h1);
    for (int i = 0; i < 100; ++i) t.contentSize(narrow, w2, h2);  // a hundred taps hit-testing it
    EXPECT_EQ(narrow.calls, 1);
    EXPECT_EQ(w2, w1);
    t.contentSize(wide, w3, h3);
    EXPECT_EQ(wide.calls, 1);
    EXPECT_GT(w3, w1);
}

}  // namespace
}  // namespace qh
