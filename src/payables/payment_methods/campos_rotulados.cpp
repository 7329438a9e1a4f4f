/*
 * Builds the parts that the bank's tabs and dialogs are put together from: labelled edits, stacked
 * buttons, read-only grids, a simple search and queries whose changes are held until applied. The
 * functions share no state and work only on what the caller passes in. TabelaEditavel writes the
 * INSERT, UPDATE and DELETE from a column list; the caller still has to set the query's
 * parameters, open it and apply its updates.
 */
#include "payables/payment_methods/campos_rotulados.h"

#include "core/data_module.h"
#include "forms/pesquisa_global_antiga.h"

#include "platform/data/updatesql.h"

namespace ne::payments {

void CriaCamposRotulados(QWidget* pai, data::DataSource* fonte, std::initializer_list<CampoRotulado> campos)
{
    // The edit sits 20 below its label's top: with topo 50, the label takes 50 to 68 and the edit
    // 70 to 94.
    for (const CampoRotulado& c : campos) {
        const QString nome = QString::fromLatin1(c.nome);
        (new ui::Label(pai, QStringLiteral("lb_") + nome, QString::fromUtf8(c.legenda)))
            ->SetBounds(c.esquerda, c.topo, std::max(c.largura + 40, 170), 18);
        *c.edit = new ui::DBEdit(pai, nome, fonte, QString::fromLatin1(c.campo));
        (*c.edit)->SetBounds(c.esquerda, c.topo + 20, c.largura, 24);
    }
}

void PesquisaNoF3(ui::Control* campo, ui::Button* botao)
{
    campo->OnKeyDown = [botao](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3)
            botao->Click();
    };
}

QVariant PesquisaSimples(QWidget* owner, const QStringList& sql, int resultado, bool porPalavra,
                         const std::function<void(data::Query&)>& parametros)
{
    auto pesquisa = ui::MakeForm<forms::TF_PesquisaGlobal>(owner);
    pesquisa->Query->SQL().Assign(sql);
    // The callback runs after the SQL is assigned, since the parameters it sets come from that
    // text.
    if (parametros)
        parametros(*pesquisa->Query);
    pesquisa->ResultField = resultado;
    pesquisa->WordSearch = porPalavra;
    return pesquisa->Open();
}

void EmpilhaBotoes(std::initializer_list<ui::Button*> botoes, int esquerda, int topo)
{
    for (ui::Button* botao : botoes) {
        botao->SetBounds(esquerda, topo, 90, 26);
        topo += 30;
    }
}

ui::DBGrid* CriaGradeLista(QWidget* pai, const char* nome, data::DataSource* fonte, QRect area,
                           std::initializer_list<ColunaGrade> colunas)
{
    auto* grade = new ui::DBGrid(pai, QString::fromLatin1(nome), fonte);
    grade->SetBounds(area.x(), area.y(), area.width(), area.height());
    grade->SetReadOnly(true);
    for (const ColunaGrade& coluna : colunas)
        grade->AddColumn(QString::fromLatin1(coluna.campo), QString::fromUtf8(coluna.legenda), coluna.largura);
    return grade;
}

data::Query* TabelaEditavel(QObject* owner, const QString& nome, const QString& select, const QString& tabela,
                            const QString& chave, const QStringList& colunas, bool chaveFixa)
{
    auto* q = new data::Query(owner);
    q->setObjectName(nome);
    q->SetDatabaseName(core::AliasBanco());
    q->SQL().SetText(select);
    q->SetCachedUpdates(true);
    auto* upd = new data::UpdateSql(q);
    // The names go into the statements' text: plain names only.
    data::CheckIdentifier(tabela);
    data::CheckIdentifier(chave);
    QStringList parametros, atribuicoes;
    for (const QString& coluna : colunas) {
        data::CheckIdentifier(coluna);
        parametros << u':' + coluna;
        // With chaveFixa true the key is left out of SET, so an UPDATE cannot renumber the row.
        if (!(chaveFixa && coluna == chave))
            atribuicoes << coluna + QStringLiteral(" = :") + coluna;
    }
    upd->SetInsertSQL({QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, colunas.join(u", "), parametros.join(u", "))});
    // The :OLD_ parameter carries the key as it was before the change, so the row is found even
    // when SET gives it a new one.
    upd->SetModifySQL({QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :OLD_%3").arg(tabela, atribuicoes.join(u", "), chave)});
    upd->SetDeleteSQL({QStringLiteral("DELETE FROM %1 WHERE %2 = :OLD_%2").arg(tabela, chave)});
    q->SetUpdateObject(upd);
    return q;
}

} // namespace ne::payments
