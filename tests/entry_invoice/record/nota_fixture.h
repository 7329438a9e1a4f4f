#pragma once
// The invoice record over the stand-in database, with a detail form of the
// test's own that says what a real one would (on screen or not, flags) and
// edits the record as a user's save does.
#include "entry_invoice/record/nota_entrada.h"

#include "forms/edit_protocol.h"
#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/util/abort.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace ne::entry_invoice::testing {

// What the detail form would answer; every flag public for the test to set.
class DetalheDeTeste : public IDetalheNotaEntrada {
public:
    bool naTela = false;
    bool chaveHabilitada = true;
    bool fechamentoReabre = false;
    QString erroChaveSefaz;
    int produtorRural = 0;
    int planoContasUnificado = 0;
    int contratoDespesa = 0;
    bool validaOrdemAnimais = false;
    bool semOrdensAnimais = true;
    bool validarEmissaoCompra = false;
    ContaContabilEmpenho conta;
    // What the user types once the form shows the record.
    std::function<void(data::Query&)> edicao;
    QStringList chamadas;

    bool NaTela() const override { return naTela; }
    bool ChaveAcessoHabilitada() const override { return chaveHabilitada; }
    bool FechamentoReabre() const override { return fechamentoReabre; }
    QString ErroChaveAcessoSefaz() const override { return erroChaveSefaz; }
    int NfeProdutorRural() const override { return produtorRural; }
    int PlanoContasUnificado() const override { return planoContasUnificado; }
    int ContratoDespesa() const override { return contratoDespesa; }
    bool ValidaOrdemCompraAnimais() const override { return validaOrdemAnimais; }
    bool SemOrdensCompraAnimais() const override { return semOrdensAnimais; }
    bool ValidarEmissaoCompra() const override { return validarEmissaoCompra; }
    ContaContabilEmpenho VerificaContaContabil(const QVariant&) override { return conta; }
    void Foca(CampoNota campo) override { chamadas << QStringLiteral("Foca %1").arg(int(campo)); }
    void MostraAbaItens() override { chamadas << QStringLiteral("MostraAbaItens"); }

    void NovoRegistro(data::Query& nota) override { Edita(nota, true); }
    void AlteraRegistro(data::Query& nota) override { Edita(nota, false); }
    void PreparaNovo() override { chamadas << QStringLiteral("PreparaNovo"); }
    void PreparaAlteracao(const QVariant& idEntidade) override
    {
        chamadas << QStringLiteral("PreparaAlteracao %1").arg(idEntidade.toString());
    }
    void HabilitaFornecedorOuCliente(int devolucao) override
    {
        chamadas << QStringLiteral("HabilitaFornecedorOuCliente %1").arg(devolucao);
    }
    void MostraChaveValidaSefaz(bool visivel) override { chaveValida = visivel; }
    void BloqueiaCategoria() override { chamadas << QStringLiteral("BloqueiaCategoria"); }
    void BloqueiaEmpresa() override { chamadas << QStringLiteral("BloqueiaEmpresa"); }
    bool chaveValida = false;

private:
    // The save of the edit bases: a refused post leaves the record as typed.
    void Edita(data::Query& nota, bool novo)
    {
        novo ? nota.Insert() : nota.Edit();
        if (edicao)
            edicao(nota);
        try {
            forms::GravaNaTransacao(nota, {});
            forms::ConfirmaCache(nota);
        } catch (const ne::EAbort&) {
        }
    }
};

class NotaTest : public ::testing::Test {
protected:
    NotaTest()
    {
        ui::App();
        standIn.Conn().Session().company = 1;
        nota.EmpresaLista = 1;
        nota.CnpjEmpresaLista = QStringLiteral("11.222.333/0001-81");
        nota.SetDetalhe(&detalhe);
    }
    ~NotaTest() override
    {
    }

    data::Query& Q() { return *nota.Q_Nota_Entrada; }

    // The list as the workbench opens it: every state, every date.
    void AbreLista(double empresa = 1)
    {
        data::Query& q = Q();
        q.Close();
        q.ParamByName(u"CODIGO_EMPRESA").SetAsFloat(empresa);
        for (const char* estado :
             {"ABERTA", "DIVERGENTE", "ADVERTENCIA", "CANCELADA", "DENEGADA", "FECHADA", "AG_ANALISE", "ANALISADO"})
            q.ParamByName(QString::fromLatin1(estado)).SetAsString(QStringLiteral("S"));
        q.ParamByName(u"CHAVE").SetAsFloat(0);
        q.ParamByName(u"ELIMINAR_FILTRO_DATA").SetAsInteger(1);
        q.ParamByName(u"DATA_INICIAL").SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        q.ParamByName(u"DATA_FINAL").SetAsDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        q.ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetDataType(data::ftFloat);
        q.Open();
    }

    // A new invoice that passes every check: a purchase from an active
    // supplier on a paper model.
    void PreencheNotaValida(data::Query& q)
    {
        const auto set = [&q](const char16_t* campo, const QVariant& valor) { q.FieldByName(campo).SetValue(valor); };
        set(u"CODIGO_FORNECEDOR", 102);
        set(u"RAZAO_SOCIAL_FORNECEDOR", QStringLiteral("Embalagens Sul Ltda"));
        set(u"CGC_FORNECEDOR", QStringLiteral("23.456.789/0001-95"));
        set(u"UF_CLIENTE_FORNECEDOR", QStringLiteral("PR"));
        set(u"NOTA_ENTRADA", 9001);
        set(u"SERIE", QStringLiteral("1"));
        set(u"ESPECIE", QStringLiteral("NF"));
        set(u"DATA_EMISSAO", Hoje().addDays(-1));
        set(u"SEQUENCIAL_CATEGORIA_ENTRADA", 1);
        set(u"ID_MODELO_DOCUMENTO_EFD", 1);
        set(u"CODIGO_MODELO_DOCUMENTO", QStringLiteral("01"));
        set(u"TOTAL_PRODUTOS", 100);
        set(u"VALOR_TOTAL", 100);
    }

    void InsereNotaValida()
    {
        if (!Q().Active())
            AbreLista();
        Q().Insert();
        PreencheNotaValida(Q());
    }

    static QDateTime Hoje() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

    QVariant Scalar(const QString& sql, const data::Params& params = {})
    {
        const std::vector<QVariant> row = db.SelectRow(sql, params);
        return row.empty() ? QVariant() : row.front();
    }
    void Exec(const QString& sql, data::Params params = {}) { db.ExecSQL(sql, params); }

    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    ui::testing::ScriptedDialogs dialogs;
    DetalheDeTeste detalhe;
    NotaEntrada nota;
    QStringList erros;
    ui::testing::ErrorCollector coletor{erros, ui::testing::Aborts::Collect};
};

} // namespace ne::entry_invoice::testing
