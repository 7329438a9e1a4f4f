#pragma once
// What a clerk does with the mouse on the workbench: picks an item from a
// box's open list, ticks a state box, clicks a tab or a grid cell. Each goes
// through Qt's own event handling, as a click on the screen does.
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::entry_invoice::testing {

// Opens the box's list with a click and clicks the item shown as `texto`.
inline void EscolheNaLista(QComboBox* caixa, const QString& texto)
{
    const int item = caixa->findText(texto);
    ASSERT_GE(item, 0) << "no item " << texto.toStdString();
    QTest::mouseClick(caixa, Qt::LeftButton);
    QAbstractItemView* lista = caixa->view();
    ASSERT_TRUE(lista->isVisible()) << "the list did not open";
    // The open list ignores a release that comes as fast as a double click
    // after it opened: a clerk clicks again.
    const QRect onde = lista->visualRect(lista->model()->index(item, caixa->modelColumn()));
    for (int tentativa = 0; tentativa < 5 && lista->isVisible(); ++tentativa) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, onde.center());
    }
    ASSERT_FALSE(lista->isVisible()) << "the list stayed open";
    QApplication::processEvents();
}

// Clicks the box's tick (not its caption, which may be wider than the box).
inline void ClicaCaixa(QCheckBox* caixa)
{
    QStyleOptionButton opcao;
    opcao.initFrom(caixa);
    const QRect marca = caixa->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opcao, caixa);
    QTest::mouseClick(caixa, Qt::LeftButton, {}, marca.center());
}

inline void ClicaAba(ui::PageControl* abas, ui::TabSheet* aba)
{
    QTabBar* barra = abas->tabBar();
    const int indice = abas->indexOf(aba);
    ASSERT_GE(indice, 0);
    ASSERT_TRUE(barra->isTabVisible(indice)) << "the tab " << aba->objectName().toStdString() << " is hidden";
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(indice).center());
    QApplication::processEvents();
}

// Clicks the cell of the grid's row (in the order shown) and column.
inline void ClicaCelula(ui::DBGrid* grade, int linha, const QString& campo)
{
    ui::GridColumn* coluna = grade->Column(campo);
    ASSERT_NE(coluna, nullptr) << campo.toStdString();
    const QModelIndex celula = grade->Model()->index(linha, grade->Model()->SectionOf(*coluna));
    grade->View()->scrollTo(celula);
    const QRect onde = grade->View()->visualRect(celula);
    QTest::mouseClick(grade->View()->viewport(), Qt::LeftButton, {}, onde.center());
}

} // namespace ne::entry_invoice::testing
