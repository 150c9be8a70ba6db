// The particles widget with real particle files: its effects in the particle manager, the failures
// scripts and styles see, the origin and clip it records, and its script class.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/drawpoolmanager.h"
#include "markup/qxmldocument.h"
#include "particles/particlemanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "support/logmark.h"
#include "ui/poolrows.h"
#include "ui/uimanager.h"
#include "ui/uiparticles.h"
#include "ui/uitest.h"

namespace {

// A green dot that lives long, and one emitter that never stops.
constexpr const char* kEffects = "Particle\n  name: dot\n  velocity: 0\n  acceleration: 0\n  position-radius: 0\n"
                                 "  duration: 100\n  colors: #00ff00ff\n  size: 4 4\n"
                                 "Effect\n  name: spark\n  System\n"
                                 "    Emitter\n      particle-type: dot\n      burst-count: 1\n      position: 0 0\n"
                                 "Effect\n  name: endless\n  System\n"
                                 "    Emitter\n      particle-type: dot\n      burst-rate: 10\n      burst-count: 1\n"
                                 "      duration: -1\n      position: 0 0\n";

// Gives each test a particle manager that knows the effects of kEffects, and draw pools whose
// recorded rows can be read back. A test makes a widget, adds effects by name, lets emit() produce
// particles and reads what drawSelf() recorded. The particle manager, resource manager and draw
// pools are globals that outlive a test, so SetUp() and TearDown() have to bring them up and down
// each time.
class ParticlesWidgetTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        uibindings::registerParticles();
        g_resources.init("ui_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        // The file has to exist under the search path before the import, which names it without
        // its extension as "/fx".
        m_tmp.write("fx.qxps", kEffects);
        // The tests compare the number of live effects with exact values, so the shared manager is
        // reset before the import.
        g_particles.terminate();
        ASSERT_TRUE(g_particles.importParticle("/fx"));
        g_drawPool.createPools();
    }

    // The base fixture is torn down first, while the particle manager that the widgets' effects
    // are entered in is still up.
    void TearDown() override
    {
        UiTest::TearDown();
        g_particles.terminate();
        g_resources.terminate();
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
    }

    // The widget is also stored in m_made and so outlives the caller's pointer. A test about
    // dropping the last reference has to call UIParticles::create() itself.
    UIParticlesPtr makeParticles(const Rect& rect = Rect(10, 20, 100, 60))
    {
        UIParticlesPtr widget = UIParticles::create();
        m_made.push_back(widget);
        widget->setId("fx");
        widget->setRect(rect);
        return widget;
    }

    // Lets every system of the widget's effects emit its first particles.
    static void emit(const UIParticlesPtr& widget)
    {
        // Time is given relative to each system's own last update, so no test has to sleep. One
        // and a half steps make one whole step due, with half a step to spare against float
        // rounding.
        for (const ParticleEffectPtr& effect : widget->getEffects())
            for (const ParticleSystemPtr& system : effect->getSystems())
                system->update(system->getLastUpdate() + ParticleSystem::kStep * 1.5f);
    }

    // The rows the particles recorded (everything but the base widget's parts, which draw nothing).
    static std::vector<poolrows::Row> drawnRows(const UIParticlesPtr& widget)
    {
        poolrows::beginRecording();
        widget->drawSelf(DrawPoolType::FOREGROUND);
        return poolrows::rows();
    }

    // Counts by pointer, so 1 means entered exactly once, 0 means removed, and 2 would show a
    // double entry.
    static size_t liveCount(const ParticleEffectPtr& effect)
    {
        const auto& live = g_particles.getEffects();
        return static_cast<size_t>(std::count(live.begin(), live.end(), effect));
    }

    // Returns the first top-level node of the text, which must therefore hold at least one:
    // front() of an empty list is undefined.
    static QXMLNodePtr styleOf(const std::string& text)
    {
        return QXMLDocument::parseText(text, "fx.qxui")->children().front();
    }

    // As a member it is deleted after TearDown(), when the resource manager that searches it has
    // already been terminated.
    TempDir m_tmp;
};

} // namespace

TEST_F(ParticlesWidgetTest, ReferencePositionPlacesTheOrigin)
{
    // The rectangle (10, 20) 100 x 60: right 109, bottom 79.
    const struct
    {
        const char* name;
        // The origin is the top-left corner plus size times reference. For (-1, 0.5) that is 10 -
        // 100 = -90 and 20 + 30 = 50. Only when both coordinates are -1 is the centre used
        // instead, with integer halves: (10 + 109) / 2 = 59 and (20 + 79) / 2 = 49.
        PointF reference;
        float x;
        float y;
    } cases[] = {
        {"default: the centre, integer halves", {-1.0f, -1.0f}, 59.0f, 49.0f},
        {"top-left corner", {0.0f, 0.0f}, 10.0f, 20.0f},
        {"one pixel beyond the bottom-right", {1.0f, 1.0f}, 110.0f, 80.0f},
        {"one negative coordinate still scales", {-1.0f, 0.5f}, -90.0f, 50.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UIParticlesPtr widget = makeParticles();
        widget->setReferencePos(c.reference);
        widget->addEffect("spark");
        emit(widget);
        const auto rows = drawnRows(widget);
        // Without a row the loop below would check nothing and the case would pass.
        ASSERT_FALSE(rows.empty());
        for (const auto& row : rows) {
            EXPECT_FLOAT_EQ(row.translateX, c.x);
            EXPECT_FLOAT_EQ(row.translateY, c.y);
        }
        EXPECT_TRUE(g_drawPool.get(DrawPoolType::FOREGROUND)->getCurrentState().transformMatrix.isIdentity())
            << "the transform is popped afterwards";
    }
}

TEST_F(ParticlesWidgetTest, ParticlesAreClippedToThePaddingRectangle)
{
    const UIParticlesPtr widget = makeParticles();
    // Four different paddings make a swapped side visible. The clip is left 10 + 5 = 15, top 20 +
    // 6 = 26, right 109 - 7 = 102 and bottom 79 - 8 = 71.
    widget->setPaddingLeft(5);
    widget->setPaddingTop(6);
    widget->setPaddingRight(7);
    widget->setPaddingBottom(8);
    widget->addEffect("spark");
    emit(widget);
    const Rect before(1, 2, 3, 4);
    poolrows::beginRecording();
    // An invalid rectangle stands for no clip, so the first drawing is limited by the padding
    // alone.
    g_drawPool.setClipRect(Rect());
    widget->drawSelf(DrawPoolType::FOREGROUND);
    const auto rows = poolrows::rows();
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows)
        EXPECT_EQ(row.clip, Rect::fromCoords(15, 26, 102, 71));
    EXPECT_FALSE(g_drawPool.getClipRect().isValid()) << "the old clip is restored";

    // Inside a clipping ancestor the particles stay within both.
    poolrows::beginRecording();
    // This clip ends at 49 on both axes, since edges are inclusive. Its overlap with (15, 26) to
    // (102, 71) is (15, 26) to (49, 49).
    g_drawPool.setClipRect(Rect(0, 0, 50, 50));
    widget->drawSelf(DrawPoolType::FOREGROUND);
    for (const auto& row : poolrows::rows())
        EXPECT_EQ(row.clip, Rect::fromCoords(15, 26, 49, 49));
    EXPECT_EQ(g_drawPool.getClipRect(), Rect(0, 0, 50, 50));

    // An ancestor's clip that the padding misses shows none of them.
    poolrows::beginRecording();
    // It starts at 200, beyond the padding rectangle's right edge 102 and bottom edge 71, so the
    // overlap is empty. An empty overlap must not be taken for "no clip", which would show every
    // particle.
    g_drawPool.setClipRect(Rect(200, 200, 10, 10));
    widget->drawSelf(DrawPoolType::FOREGROUND);
    EXPECT_TRUE(poolrows::rows().empty());
    g_drawPool.setClipRect(Rect());
    (void)before;
}

TEST_F(ParticlesWidgetTest, EachEffectKeyAddsOneEffect)
{
    // Markup keeps one unique key per tag, so a node with two "effect" keys is built by hand.
    const UIParticlesPtr widget = makeParticles();
    const QXMLNodePtr style = QXMLNode::createWithTag("Style");
    // The reference position stands between the two effects, so the second effect is only reached
    // if the keys after it are applied as well.
    for (const auto& [tag, value] : {std::pair{"effect", "spark"}, {"reference-pos", "0.25 0.75"}, {"effect", "endless"}}) {
        const QXMLNodePtr key = QXMLNode::createWithTag(tag, false);
        key->write(value);
        style->addChild(key);
    }
    // Makes sure that the node kept both "effect" keys before the widget is judged by them.
    ASSERT_EQ(style->children().size(), 3u);
    widget->applyStyle(style);
    ASSERT_EQ(widget->getEffects().size(), 2u);
    EXPECT_EQ(widget->getEffects()[0]->getEffectType()->getName(), "spark");
    EXPECT_EQ(widget->getEffects()[1]->getEffectType()->getName(), "endless");
    EXPECT_EQ(widget->getReferencePos(), PointF(0.25f, 0.75f));
    for (const ParticleEffectPtr& effect : widget->getEffects())
        EXPECT_EQ(liveCount(effect), 1u) << "entered in the manager's live list";

    // An unknown name ends the style there, logged by the style application.
    LogMark log;
    // The bad effect comes before a valid reference position, so the unchanged 0.25 0.75 shows
    // where the application stopped. The two effects added earlier stay.
    widget->applyStyle(styleOf("Style\n  effect: nowhere\n  reference-pos: 0 0\n"));
    EXPECT_EQ(widget->getEffects().size(), 2u);
    EXPECT_EQ(widget->getReferencePos(), PointF(0.25f, 0.75f)) << "keys after the failure are not applied";
    EXPECT_TRUE(log.has(Fw::LogError, "effect type not found"));
}

TEST_F(ParticlesWidgetTest, ANonFiniteReferenceKeepsTheOldOne)
{
    const UIParticlesPtr widget = makeParticles();
    widget->setReferencePos({0.5f, 0.5f});
    // Each pair has one bad coordinate and one good one, so a single bad coordinate must reject
    // the whole pair. A stored NaN would also fail the comparison, as it equals nothing.
    for (const PointF& bad : {PointF(std::nanf(""), 0.0f), PointF(0.0f, INFINITY), PointF(-INFINITY, 1.0f)}) {
        widget->setReferencePos(bad);
        EXPECT_EQ(widget->getReferencePos(), PointF(0.5f, 0.5f));
    }
}

TEST_F(ParticlesWidgetTest, ClearEffectsTakesThemOutOfTheManager)
{
    const UIParticlesPtr widget = makeParticles();
    widget->addEffect("spark");
    // The same name twice gives two separate effects, not one shared or ignored.
    widget->addEffect("spark");
    // A copy of the list keeps the effects alive after clearEffects(), so they can still be looked
    // up in the manager.
    const std::vector<ParticleEffectPtr> effects = widget->getEffects();
    ASSERT_EQ(effects.size(), 2u);
    widget->clearEffects();
    EXPECT_TRUE(widget->getEffects().empty());
    for (const ParticleEffectPtr& effect : effects)
        EXPECT_EQ(liveCount(effect), 0u);

    widget->addEffect("spark");
    const ParticleEffectPtr first = widget->getEffects().front();
    // setEffect() replaces what is there: the first effect leaves both the widget and the manager,
    // and one new effect remains.
    widget->setEffect("endless");
    ASSERT_EQ(widget->getEffects().size(), 1u);
    EXPECT_EQ(liveCount(first), 0u);
    EXPECT_EQ(widget->getEffects()[0]->getEffectType()->getName(), "endless");
}

TEST_F(ParticlesWidgetTest, ADestroyedWidgetLeavesNoLiveEffect)
{
    const UIParticlesPtr widget = makeParticles();
    widget->addEffect("endless");
    // Held here because the widget lets go of it in destroy(), and the count below still needs the
    // pointer.
    const ParticleEffectPtr effect = widget->getEffects().front();
    widget->destroy();
    EXPECT_EQ(liveCount(effect), 0u) << "nothing else could ever remove it";
    EXPECT_TRUE(widget->getEffects().empty());
    LogMark log;
    // The call is refused with a warning instead of an exception, and the manager gets no entry
    // either.
    widget->addEffect("endless");
    EXPECT_TRUE(widget->getEffects().empty()) << "a destroyed widget takes no new effect";
    EXPECT_TRUE(g_particles.getEffects().empty());
    EXPECT_TRUE(log.has(Fw::LogWarning, "destroyed particles widget"));

    // A widget dropped without destroy gives its effects back as well.
    {
        // Created directly so that this is the only owner and the end of the block destroys the
        // widget.
        const UIParticlesPtr dropped = UIParticles::create();
        dropped->addEffect("endless");
        EXPECT_EQ(g_particles.getEffects().size(), 1u);
    }
    EXPECT_TRUE(g_particles.getEffects().empty());
}

TEST_F(ParticlesWidgetTest, ScriptsSeeUnknownEffectsAsErrors)
{
    run(R"(
        fx = UIParticles.create()
        fx:addEffect('spark')
        kind = fx:getClassName()
    )");
    EXPECT_EQ(eval<std::string>("kind"), "UIParticles");
    EXPECT_EQ(g_particles.getEffects().size(), 1u);

    // The old effects are cleared before the name is looked up, so a failed setEffect() leaves the
    // widget with none: the count goes from 1 to 0.
    const std::string error = errorOf("fx:setEffect('nowhere')");
    EXPECT_NE(error.find("effect type not found"), std::string::npos) << error;
    EXPECT_EQ(g_particles.getEffects().size(), 0u) << "setEffect cleared before it failed";
    EXPECT_NE(errorOf("fx:addEffect('nowhere')").find("effect type not found"), std::string::npos);

    // Nil and wrong kinds: errors or the binder's warning, never a crash, never a null effect.
    EXPECT_NE(errorOf("fx:addEffect({})"), "");
    // Nil gets as far as the name lookup and fails there like an unknown name.
    EXPECT_NE(errorOf("fx:addEffect(nil)").find("effect type not found"), std::string::npos);
    LogMark log;
    // A wrong or nil object raises no script error. The call does nothing but log one warning,
    // which makes two for this line and the next.
    EXPECT_EQ(errorOf("UIParticles.addEffect(UIWidget.create(), 'spark')"), "") << "not a UIParticles: no object";
    EXPECT_EQ(errorOf("UIParticles.clearEffects(nil)"), "");
    EXPECT_EQ(log.count(Fw::LogWarning, luabinder::kNilObjectWarning), 2);
    EXPECT_EQ(g_particles.getEffects().size(), 0u);
}

TEST_F(ParticlesWidgetTest, QxuiCreatesTheClassThroughItsCreate)
{
    g_ui.init();
    // The style derives from the class name and carries an effect key, so creating the widget has
    // to build the right class and apply the style to it.
    g_ui.importStyleFromNode(styleOf("Sparkles < UIParticles\n  effect: spark\n"));
    const UIWidgetPtr widget = g_ui.createWidget("Sparkles", g_ui.getRootWidget());
    // The cast gives null if createWidget() made a plain UIWidget.
    const auto particles = std::dynamic_pointer_cast<UIParticles>(widget);
    ASSERT_TRUE(particles);
    EXPECT_EQ(particles->getEffects().size(), 1u);
    widget->destroy();
    EXPECT_TRUE(g_particles.getEffects().empty());
    g_ui.terminate();
}

TEST_F(ParticlesWidgetTest, EveryRowSweptWithWrongKinds)
{
    run("fx = UIParticles.create()");
    const std::vector<std::string> values = {"nil", "{}", "'text'", "'spark'", "1e300", "true", "function() end",
                                             "UIWidget.create()"};
    for (const std::string method : {"addEffect", "setEffect", "clearEffects"})
        for (const std::string& a : values) {
            // The pcall sits in a function called at once, so a script error comes back as text
            // and each call yields one string to judge. A cast failure and an unknown effect are
            // the only errors accepted.
            const std::string outcome = eval<std::string>("(function() local ok, e = pcall(UIParticles." + method +
                                                          ", fx, " + a + ") return ok and 'ok' or tostring(e) end)()");
            EXPECT_TRUE(outcome == "ok" || outcome.find("attempt to cast") != std::string::npos ||
                        outcome.find("effect type not found") != std::string::npos)
                << method << "(" << a << "): " << outcome;
        }
    for (const ParticleEffectPtr& effect : g_particles.getEffects())
        EXPECT_TRUE(effect) << "no null effect is ever entered";
    // Whatever effects the sweep left on the widget must leave the manager with it, even though
    // the global fx still refers to the widget.
    run("fx:destroy()");
    EXPECT_TRUE(g_particles.getEffects().empty());
}
