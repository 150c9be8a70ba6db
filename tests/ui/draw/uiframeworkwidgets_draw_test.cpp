// The progress wipe, the QR code, clipped particles and graph lines read back from the screen.
#include <gtest/gtest.h>

#include <string>

#include <qrcodegen.hpp>

#include "particles/particlemanager.h"
#include "ui/uigraph.h"
#include "ui/uiparticles.h"
#include "ui/uiprogressrect.h"
#include "ui/uiqrcode.h"
#include "widgetdrawfixture.h"

namespace {

const Rgba kNothing{0, 0, 0, 0};
// Differs from kNothing in alpha only, which is how a dark QR module is told from a pixel that was
// never drawn.
const Rgba kOpaqueBlack{0, 0, 0, 255};
const Rgba kWhite{255, 255, 255, 255};

class FrameworkWidgetDrawTest : public WidgetDrawTest
{
protected:
    void SetUp() override
    {
        WidgetDrawTest::SetUp();
        // The particle manager is global, so it is terminated on both sides of a test to keep
        // imported particles and effects from reaching the next one.
        g_particles.terminate();
    }

    void TearDown() override
    {
        g_particles.terminate();
        WidgetDrawTest::TearDown();
    }

    // Works for any widget type with a static create(). The widget is also listed in m_made, so a
    // reference outlives the test's local one.
    template<typename W>
    std::shared_ptr<W> make(const Rect& rect)
    {
        auto widget = W::create();
        m_made.push_back(widget);
        widget->setRect(rect);
        return widget;
    }

    static ::testing::AssertionResult at(int x, int y, const Rgba& expected, int tolerance = 2)
    {
        return near(pixel(x, y), expected, tolerance) << " at (" << x << ", " << y << ")";
    }
};

} // namespace

// The sweep starts at the top and runs clockwise, clearing as it goes: at 50 % the right half is
// gone and the left half is still painted.
TEST_F(FrameworkWidgetDrawTest, ProgressPaintsWhatTheSweepHasNotPassed)
{
    // (10, 10)-(109, 69), centre (59, 39).
    const auto progress = make<UIProgressRect>(Rect(10, 10, 100, 60));
    progress->setBackgroundColor(Color(255, 0, 0, 255));
    drawWidget(progress);
    // Near all four corners and at the centre, so a wedge missing anywhere around the sweep would
    // show.
    for (const auto& [x, y] : {std::pair{12, 12}, {105, 15}, {105, 65}, {15, 65}, {59, 39}})
        EXPECT_TRUE(at(x, y, kRed)) << "0 % covers everything";

    progress->setPercent(50.0f);
    drawWidget(progress);
    EXPECT_TRUE(at(15, 15, kRed)) << "top-left still ahead";
    EXPECT_TRUE(at(15, 60, kRed)) << "bottom-left still ahead";
    EXPECT_TRUE(at(100, 15, kNothing)) << "top-right passed";
    EXPECT_TRUE(at(100, 60, kNothing)) << "bottom-right passed";

    progress->setPercent(100.0f);
    drawWidget(progress);
    EXPECT_TRUE(at(15, 15, kNothing));
    EXPECT_TRUE(at(59, 39, kNothing));
}

TEST_F(FrameworkWidgetDrawTest, QrCodeShowsItsModulesScaledIntoTheWidget)
{
    const auto qr = make<UIQrCode>(Rect(0, 0, 42, 42));
    qr->setCode("A", 0);
    // Encoded separately as the reference for the widget's modules. The symbol is 21 modules wide,
    // so a 42 pixel widget gives each exactly 2 pixels and module m starts at pixel 2 * m.
    const auto symbol = qrcodegen::QrCode::encodeText("A", qrcodegen::QrCode::Ecc::MEDIUM);
    ASSERT_EQ(symbol.getSize(), 21);
    drawWidget(qr);
    // Two pixels per module; probe each module's first pixel along the diagonal and a row.
    int checked = 0;
    // The diagonal and row 8 cross at module (8, 8), which is probed twice: 42 probes cover 41
    // different modules.
    for (int m = 0; m < 21; ++m)
        for (const auto& [mx, my] : {std::pair{m, m}, {m, 8}}) {
            const Rgba expected = symbol.getModule(mx, my) ? kOpaqueBlack : kWhite;
            EXPECT_TRUE(at(mx * 2, my * 2, expected)) << "module " << mx << ", " << my;
            ++checked;
        }
    EXPECT_EQ(checked, 42);
    EXPECT_TRUE(at(50, 50, kNothing)) << "nothing beyond the widget";
}

TEST_F(FrameworkWidgetDrawTest, ParticlesShowOnlyInsideThePadding)
{
    // One motionless particle of 200 x 200, far larger than the widget, so every edge seen below
    // comes from clipping and not from the particle's own size.
    m_tmp.write("big.qxps", "Particle\n  name: slab\n  velocity: 0\n  acceleration: 0\n  position-radius: 0\n"
                            "  duration: 100\n  colors: #00ff00ff\n  size: 200 200\n"
                            "Effect\n  name: slab\n  System\n"
                            "    Emitter\n      particle-type: slab\n      burst-count: 1\n      position: 0 0\n");
    ASSERT_TRUE(g_particles.importParticle("/big"));
    // (20, 20)-(79, 79) with padding 10: (30, 30)-(69, 69).
    const auto particles = make<UIParticles>(Rect(20, 20, 60, 60));
    particles->setPadding(10);
    particles->addEffect("slab");
    // One and a half steps after the last update is past one full step and short of the second, so
    // the result does not hang on rounding at a step boundary.
    for (const ParticleSystemPtr& system : particles->getEffects().front()->getSystems())
        system->update(system->getLastUpdate() + ParticleSystem::kStep * 1.5f);
    drawWidget(particles);
    // Opposite corners of the padded area are filled, while the pixels one column outside it, x 29
    // and 70, stay empty.
    EXPECT_TRUE(at(30, 30, kGreen));
    EXPECT_TRUE(at(69, 69, kGreen));
    EXPECT_TRUE(at(49, 49, kGreen));
    EXPECT_TRUE(at(29, 49, kNothing)) << "the left padding";
    EXPECT_TRUE(at(70, 49, kNothing)) << "the right padding";
    EXPECT_TRUE(at(49, 25, kNothing)) << "the top padding";
    EXPECT_TRUE(at(10, 10, kNothing)) << "outside the widget";
}

TEST_F(FrameworkWidgetDrawTest, GraphLinesKeepTheirPointsAfterClear)
{
    // Equal values lie on the row one below P: y = 51, drawn 5 pixels wide.
    const auto graph = make<UIGraph>(Rect(0, 0, 101, 51));
    graph->setShowLabels(false);
    graph->createGraph();
    // Lines are addressed from 1 here: the single graph just created is number 1. Two values are
    // added because a line needs two points.
    graph->setLineWidth(1, 5);
    graph->setLineColor(1, Color(0, 255, 0, 255));
    graph->addValue(1, 7);
    graph->addValue(1, 7);
    // The callback empties the graph after its line has been recorded but before the pixels are
    // read, so a recording that merely pointed at the graph's points would lose them.
    drawWidget(graph, [&] { graph->clear(); });
    EXPECT_TRUE(graph->getGraphs().empty());
    EXPECT_TRUE(at(50, 51, kGreen)) << "the recorded line owns its copy of the points";
    EXPECT_TRUE(at(50, 20, kNothing));

    // A fresh recording sees the cleared graph, which shows that the green line above came from
    // the earlier recording alone.
    drawWidget(graph);
    EXPECT_TRUE(at(50, 51, kNothing)) << "the next frame has no graph";
}
