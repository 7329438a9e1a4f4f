// One operation of a window at a time: a second one refused, a timer's tick
// held for the end of the running road and run once; a combo's item grey
// and out of reach; a road's log line painted without the event loop.
#include "platform/ui/form_busy.h"

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace ne::ui {
namespace {

TEST(FormBusyTest, ASecondRoadIsRefusedAndHeldTicksRunOnceAfter)
{
    FormBusy ocupado;
    QStringList passos;
    {
        // The returned object holds the turn, and the end of this block gives it back. A second
        // Inicia meanwhile returns something that tests false.
        auto vez = ocupado.Inicia();
        ASSERT_TRUE(vez);
        EXPECT_FALSE(ocupado.Inicia()) << "one road at a time";
        // Ticks are held by key: three under "epec" count as one, and "status" adds another, hence
        // the two held.
        for (int tick = 0; tick < 3; ++tick)
            ocupado.ExecutaOuAdia(QStringLiteral("epec"), [&] { passos << QStringLiteral("conta"); });
        ocupado.ExecutaOuAdia(QStringLiteral("status"), [&] { passos << QStringLiteral("status"); });
        passos << QStringLiteral("fim da road");
        EXPECT_EQ(ocupado.Adiadas(), 2);
    }
    // Held work runs after the road's own last step, in the order in which its keys were first
    // held.
    EXPECT_EQ(passos, (QStringList{"fim da road", "conta", "status"}));
    EXPECT_FALSE(ocupado.Ocupado());
    ocupado.ExecutaOuAdia(QStringLiteral("epec"), [&] { passos << QStringLiteral("agora"); });
    EXPECT_EQ(passos.last(), "agora") << "free: the tick runs at once";
}

TEST(FormBusyTest, AHeldTickThatFailsLeavesTheWindowFree)
{
    App();
    QStringList erros;
    App().OnException = [&](QObject*, const std::exception& e) { erros << QString::fromUtf8(e.what()); };
    FormBusy ocupado;
    {
        auto vez = ocupado.Inicia();
        // The held tick runs as vez goes out of scope, so its error cannot reach this code by an
        // ordinary throw and goes to OnException instead.
        ocupado.ExecutaOuAdia(QStringLiteral("epec"), [] { throw std::runtime_error("falhou a contagem"); });
    }
    // The handler refers to the local list, so it is removed from the shared application before
    // the list goes away.
    App().OnException = nullptr;
    EXPECT_EQ(erros, QStringList{"falhou a contagem"});
    EXPECT_FALSE(ocupado.Ocupado());
    EXPECT_TRUE(ocupado.Inicia());
}

TEST(FormBusyTest, AComboItemGreyAndOutOfReach)
{
    App();
    ComboBox combo(nullptr, QStringLiteral("comboModo"));
    combo.SetItems({"Normal", "FS-DA", "SVC-AN"});
    combo.SetItemColor(1, Qt::gray);
    combo.SetItemEnabled(1, false);
    EXPECT_EQ(combo.ItemColor(1), QColor(Qt::gray));
    EXPECT_FALSE(combo.ItemEnabled(1));
    EXPECT_TRUE(combo.ItemEnabled(2));
    // An invalid colour means that the item has none of its own; setting QColor() below returns an
    // item to that state.
    EXPECT_FALSE(combo.ItemColor(0).isValid());
    combo.SetItemEnabled(1, true);
    combo.SetItemColor(1, QColor());
    EXPECT_TRUE(combo.ItemEnabled(1));
    EXPECT_FALSE(combo.ItemColor(1).isValid());
}

TEST(FormBusyTest, ALogLineIsPaintedWithoutRunningTheEventLoop)
{
    App();
    RichMemo memo(nullptr, QStringLiteral("RichProgresso"));
    memo.show();
    bool tickRan = false;
    // A zero-delay timer fires as soon as the event loop runs, so it reveals any event processing
    // inside Write.
    QTimer::singleShot(0, [&] { tickRan = true; });
    RoadLog log(InteractivePrompts(), RoadLog::ToRichMemo(memo));
    log.Write(QStringLiteral("Enviando lote..."));
    log.Write(QStringLiteral("Rejeitada"), LogColor::Red);
    EXPECT_FALSE(tickRan) << "a timer ran in the middle of the road";
    EXPECT_EQ(memo.Lines(), (QStringList{"Enviando lote...", "Rejeitada"}));
    // The line written in red also comes out bold.
    EXPECT_TRUE(memo.LineBold(1));
    QApplication::processEvents();
    EXPECT_TRUE(tickRan);
}

} // namespace
} // namespace ne::ui
