/*
 * Creates and wires queries, data sources, edits, grid columns and menus, so that a window's code
 * is left with names, SQL and positions. What is created here gets its owner or parent at
 * construction, and callers keep plain pointers. Parameter lists are built through DefineValor,
 * which Nomeados uses for its pairs; PrimeiraLinhaDosNomeados runs a statement with such a list
 * and copies out the first row.
 */
#include "forms/form_building.h"

#include "core/data_module.h"
#include "platform/data/datasource.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/menu.h"

namespace ne::forms {

data::Query* NovaConsulta(QObject* owner, const QString& nome, const QString& sql)
{
    auto* q = new data::Query(owner);
    q->setObjectName(nome);
    q->SetDatabaseName(core::AliasBanco());
    q->SQL().SetText(sql);
    return q;
}

data::DataSource* FonteDe(QObject* owner, data::Query* q)
{
    auto* fonte = new data::DataSource(owner);
    fonte->SetDataSet(q);
    return fonte;
}

data::UpdateSql* Atualizacao(data::Query& q, const QString& insercao, const QString& modificacao,
                             const QString& exclusao)
{
    // The update object is created with the query as its owner, so nobody may keep it longer than
    // the query.
    auto* upd = new data::UpdateSql(&q);
    upd->SetInsertSQL({insercao});
    upd->SetModifySQL({modificacao});
    upd->SetDeleteSQL({exclusao});
    q.SetUpdateObject(upd);
    return upd;
}

std::vector<QVariant> PrimeiraLinhaDosNomeados(const QString& sql,
                                               std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    return PrimeiraLinhaDosNomeados(sql, Nomeados(valores));
}

data::Params Nomeados(std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    data::Params nomeados;
    // A name given twice ends with its last value, since DefineValor updates the parameter it
    // finds instead of adding another.
    for (const auto& [nome, valor] : valores)
        DefineValor(nomeados, nome, valor);
    return nomeados;
}

std::vector<QVariant> PrimeiraLinhaDosNomeados(const QString& sql, const data::Params& valores)
{
    data::Query query;
    query.SetDatabaseName(core::AliasBanco());
    query.SQL().SetText(sql);
    query.GetParams().AssignValues(valores);
    query.Open();
    // The values are copied out because the query is local and ends with this call. The vector
    // stays empty when there are no rows, so callers must test empty() before they index it.
    std::vector<QVariant> linha;
    if (!query.IsEmpty())
        for (int i = 0; i < query.FieldCount(); ++i)
            linha.push_back(query.Fields(i).Value());
    return linha;
}

void DefineValor(data::Params& valores, const char* nome, const QVariant& valor)
{
    const QString name = QString::fromLatin1(nome);
    data::Param* parametro = valores.FindParam(name);
    if (!parametro)
        parametro = &valores.CreateParam(data::ftUnknown, name);
    parametro->SetValue(valor);
}

void ReabrePorNota(data::Query& q, double chave)
{
    // Closed before the key changes, so that Open runs the statement again with the new value.
    q.Close();
    q.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chave);
    q.Open();
}

void LigaF3(ui::Control* campo, ui::Button* botao)
{
    // The handler keeps the bare button pointer, so the button must live as long as the field can
    // receive keys.
    campo->OnKeyDown = [botao](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && botao->Enabled())
            botao->Click();
    };
}

ui::DBEdit* CampoRotulado(QWidget* pai, const char* nome, const char* rotulo, data::DataSource* fonte,
                          const char* coluna, int x, int y, int largura)
{
    auto* l = new ui::Label(pai, QStringLiteral("lb") + QString::fromLatin1(nome), QString::fromUtf8(rotulo));
    l->SetBounds(x, y, largura, 16);
    auto* e = new ui::DBEdit(pai, QString::fromLatin1(nome), fonte, QString::fromLatin1(coluna));
    // With y = 100 the caption fills 100 to 116 and the edit 116 to 138, so stacked fields need a
    // step of at least 38.
    e->SetBounds(x, y + 16, largura, 22);
    return e;
}

void Habilita(ui::Control* campo, bool habilitado)
{
    campo->SetEnabled(habilitado);
    if (dynamic_cast<ui::Edit*>(campo))
        campo->SetColor(habilitado ? QColor(255, 255, 255) : QColor(0xF0, 0xF0, 0xF0));
}

void AdicionaColunas(ui::DBGrid& grade, std::initializer_list<ColunaDaGrade> colunas)
{
    for (const ColunaDaGrade& c : colunas)
        grade.AddColumn(QString::fromLatin1(c.coluna), QString::fromUtf8(c.titulo), c.largura);
}

void MenuDaGrade(ui::DBGrid& grade, const char* nome, std::initializer_list<ItemMenuGrade> itens)
{
    auto* menu = new ui::PopupMenu(&grade, QString::fromLatin1(nome));
    for (const ItemMenuGrade& item : itens)
        menu->AddItem(QString::fromLatin1(item.nome), QString::fromUtf8(item.titulo), QString::fromLatin1(item.atalho),
                      item.acao);
    grade.SetPopupMenu(menu);
}

} // namespace ne::forms
