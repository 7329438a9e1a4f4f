#include "entry_invoice/detail/documentos_referenciados_nota.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "entry_invoice/detail/documentos_referenciados_dialogo.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <memory>

namespace ne::entry_invoice {

namespace {

const QString kColunas = QStringLiteral(
    "NOTA_ENTRADA_RELACIONADA, NOTA_SAIDA_RELACIONADA, TIPO, ESPECIE, CHAVE_ACESSO, VALOR_RATEIO, SEQUENCIAL_ROMANEIO, "
    "NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, CODIGO_FORNECEDOR, CODIGO_ENTIDADE, CLIENTE_FORNECEDOR, "
    "NP_ID_PROPRIEDADE_RURAL, DESC_PROPRIEDADE_RURAL, NP_MODELO_DOCUMENTO_FISCAL, ID_NOTA_FISCAL_PRODUTOR, ID_CTE");

[[noreturn]] void Recusa(const QString& mensagem, ui::MsgDlgType tipo = ui::mtInformation)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    ne::Abort();
}

QString Parametros(const QString& colunas)
{
    QStringList nomes;
    for (const QString& c : colunas.split(u','))
        nomes << u':' + c.trimmed();
    return nomes.join(QStringLiteral(", "));
}

QString Atribuicoes(const QString& colunas)
{
    QStringList pares;
    for (const QString& c : colunas.split(u','))
        if (c.trimmed() != u"TIPO")
            pares << c.trimmed() + QStringLiteral(" = :") + c.trimmed();
    return pares.join(QStringLiteral(", "));
}

} // namespace

DocumentosReferenciadosNota::DocumentosReferenciadosNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form)
{
    data::Query& q = *form.q_DocumentosRelacionados;
    q.SetCachedUpdates(true);
    // An invoice referred to by 0 is none at all.
    Atualizacao(q,
                QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                               "SEQUENCIAL_NOTA_ENTRADA, %1) VALUES (:ID_NOTA_ENTRADA_DOCUMENTOS, :SEQUENCIAL_NOTA_ENTRADA, %2)")
                    .arg(kColunas, Parametros(kColunas))
                    .replace(QStringLiteral(":NOTA_ENTRADA_RELACIONADA,"),
                             QStringLiteral("DECODE(:NOTA_ENTRADA_RELACIONADA, 0, NULL, :NOTA_ENTRADA_RELACIONADA),"))
                    .replace(QStringLiteral(":NOTA_SAIDA_RELACIONADA,"),
                             QStringLiteral("DECODE(:NOTA_SAIDA_RELACIONADA, 0, NULL, :NOTA_SAIDA_RELACIONADA),")),
                QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS SET %1 WHERE ID_NOTA_ENTRADA_DOCUMENTOS = "
                               ":OLD_ID_NOTA_ENTRADA_DOCUMENTOS")
                    .arg(Atribuicoes(kColunas)),
                QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE ID_NOTA_ENTRADA_DOCUMENTOS = "
                               ":OLD_ID_NOTA_ENTRADA_DOCUMENTOS"));
    q.AfterInsert = [this](data::DataSet& linha) {
        linha.FieldByName(u"ID_NOTA_ENTRADA_DOCUMENTOS")
            .SetValue(core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_NOTA_ENTRADA_DOCUMENTOS")));
        linha.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(form_.Chave());
        if (form_.MainTable->FieldByName(u"RATEIO_MANUAL").AsInteger() == 1)
            linha.FieldByName(u"VALOR_RATEIO").SetValue(ValorPendente());
    };
    q.BeforePost = [this](data::DataSet&) { ChecaReferencia(); };

    const auto botao = [&form](const char* nome, const char* texto, int x) {
        auto* b = new ui::SpeedButton(form.Panel22, QString::fromLatin1(nome), QString::fromLatin1(texto),
                                      QStringLiteral("%1 registro ").arg(QString::fromLatin1(texto)));
        b->SetBounds(x, 6, 80, 22);
        return b;
    };
    b_addDocumentosRelacionados = botao("b_addDocumentosRelacionados", "Adiciona", 4);
    B_modificaRef = botao("B_modificaRef", "Modifica", 88);
    b_excluiRef = botao("b_excluiRef", "Exclui", 172);
    b_addDocumentosRelacionados->OnClick = [this] { b_addDocumentosRelacionadosClick(); };
    B_modificaRef->OnClick = [this] { B_modificaRefClick(); };
    b_excluiRef->OnClick = [this] { b_excluiRefClick(); };
}

void DocumentosReferenciadosNota::Reabre()
{
    ReabrePorNota(*form_.q_DocumentosRelacionados, form_.Chave());
}

double DocumentosReferenciadosNota::ValorPendente() const
{
    const double pendente =
        Escalar(QStringLiteral("SELECT N.VALOR_TOTAL - NVL((SELECT SUM(D.VALOR_RATEIO) FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
                               "WHERE D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA), 0) "
                               "FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                {{"SEQUENCIAL", form_.Chave()}})
            .toDouble();
    return pendente > 0 ? pendente : 0;
}

void DocumentosReferenciadosNota::AbreDialogo(bool novo)
{
    if (form_.MainTable->State() == data::dsEdit || form_.MainTable->State() == data::dsInsert)
        GravaCabecalho(form_);
    Reabre();
    auto dialogo = std::make_unique<TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo>(form_, form_.DS_DocumentosRelacionados);
    F_Nota_entrada_Detalhe_Documento_Referenciados_Novo = dialogo.get();
    struct Esquece {
        DocumentosReferenciadosNota& tab;
        ~Esquece() { tab.F_Nota_entrada_Detalhe_Documento_Referenciados_Novo = nullptr; }
    } esquece{*this};
    if (novo)
        dialogo->NovoRegistro(*form_.q_DocumentosRelacionados);
    else
        dialogo->AlteraRegistro(*form_.q_DocumentosRelacionados);
    Reabre();
}

void DocumentosReferenciadosNota::b_addDocumentosRelacionadosClick()
{
    if (b_addDocumentosRelacionados->Enabled())
        AbreDialogo(true);
}

void DocumentosReferenciadosNota::B_modificaRefClick()
{
    data::Query& q = *form_.q_DocumentosRelacionados;
    if (!B_modificaRef->Enabled() || !q.Active() || q.IsEmpty())
        return;
    if (q.FieldByName(u"TIPO").AsString() == u"I" && form_.MainTable->State() == data::dsEdit)
        Recusa(QStringLiteral("Operação Não Permitida! Não é possível alterar este registro pois não foi encontrado no "
                              "sistema após a importação!Por favor, exclua e lance-o novamente!"),
               ui::mtWarning);
    AbreDialogo(false);
}

void DocumentosReferenciadosNota::b_excluiRefClick()
{
    data::Query& q = *form_.q_DocumentosRelacionados;
    if (!b_excluiRef->Enabled() || !q.Active() || q.IsEmpty())
        return;
    if (ui::MessageDlg(QStringLiteral("Deseja excluir registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    form_.NumaTransacao([&q] {
        q.Delete();
        q.ApplyUpdates();
    });
    q.CommitUpdates();
    Reabre();
}

double DocumentosReferenciadosNota::ResolveNota(bool entrada)
{
    data::Query& linha = *form_.q_DocumentosRelacionados;
    const QString tabela = entrada ? QStringLiteral("NOTA_ENTRADA") : QStringLiteral("NOTA_SAIDA");
    const QString chave = entrada ? QStringLiteral("SEQUENCIAL_NOTA_ENTRADA") : QStringLiteral("SEQUENCIAL_NOTA_SAIDA");
    const QString onde = QStringLiteral(" FROM VORNA_MAT.%1 N WHERE N.%1 = :NUMERO AND N.SERIE = NVL(:SERIE, N.SERIE) "
                                        "AND N.CODIGO_EMPRESA = :EMPRESA")
                             .arg(tabela);
    const double numero = linha.FieldByName(u"NUMERO_DOCUMENTO").AsFloat();
    const QVariant serie = linha.FieldByName(u"SERIE").Value();
    const double empresa = form_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat();
    const int quantas = Escalar(QStringLiteral("SELECT COUNT(*)") + onde,
                                {{"NUMERO", numero}, {"SERIE", serie}, {"EMPRESA", empresa}})
                            .toInt();
    const QString qual = entrada ? QStringLiteral("entrada") : QStringLiteral("saída");
    if (quantas == 0)
        Recusa(QStringLiteral("A nota de %1 informada não foi localizada. Por favor, verifique os dados!").arg(qual));
    if (quantas > 1)
        Recusa(QStringLiteral("Existe mais de uma nota de %1 cadastrada com os parametros informados. \r"
                              "Por favor, localize a nota desejada pelo botão de pesquisa!")
                   .arg(qual));
    const std::vector<QVariant> nota = PrimeiraLinha(QStringLiteral("SELECT N.%1, N.SITUACAO").arg(chave) + onde,
                                                     {{"NUMERO", numero}, {"SERIE", serie}, {"EMPRESA", empresa}});
    if (entrada && nota[0].toDouble() == form_.Chave())
        Recusa(QStringLiteral("Operação não permitida! A Nota Fiscal que está sendo editada não pode ser relacionada a "
                              "ela mesma!"));
    if (nota[1].toString() == u"C" || nota[1].toString() == u"R")
        Recusa(QStringLiteral("Operação não permitida! Nota Fiscal Cancelada ou Denegada!"));
    return nota[0].toDouble();
}

void DocumentosReferenciadosNota::ChecaReferencia()
{
    data::Query& linha = *form_.q_DocumentosRelacionados;
    data::Query& nota = *form_.MainTable;
    const QString tipo = nota.FieldByName(u"TIPO_DOCUMENTOS_RELACIONADOS").AsString();
    if (linha.FieldByName(u"SEQUENCIAL_ROMANEIO").AsFloat() == 0)
        linha.FieldByName(u"SEQUENCIAL_ROMANEIO").Clear();
    linha.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(form_.Chave());
    const bool inserindo = linha.State() == data::dsInsert;
    if (tipo == u"CT" && linha.FieldByName(u"ID_CTE").IsNull())
        Recusa(QStringLiteral("Operação não permitida! CTe não informado!"));
    if (tipo == u"NE" || tipo == u"NS") {
        const bool entrada = tipo == u"NE";
        if (linha.FieldByName(u"NUMERO_DOCUMENTO").IsNull())
            Recusa(entrada ? QStringLiteral("Operação não permitida! Uma nota de entrada deve ser informada!")
                           : QStringLiteral("Operação não permitida! Um romaneio ou uma nota de saída deve ser informada!"));
        const double chave = ResolveNota(entrada);
        const QString coluna = entrada ? QStringLiteral("NOTA_ENTRADA_RELACIONADA") : QStringLiteral("NOTA_SAIDA_RELACIONADA");
        if (inserindo && !Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D WHERE "
                                                 "D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND D.%1 = :CHAVE")
                                      .arg(coluna),
                                  {{"SEQUENCIAL", form_.Chave()}, {"CHAVE", chave}})
                                 .isNull())
            Recusa(QStringLiteral("Documento já relacionado!"));
        linha.FieldByName(u"TIPO").SetValue(entrada ? QStringLiteral("E") : QStringLiteral("S"));
        linha.FieldByName(u"NOTA_ENTRADA_RELACIONADA").SetValue(entrada ? chave : 0.0);
        linha.FieldByName(u"NOTA_SAIDA_RELACIONADA").SetValue(entrada ? 0.0 : chave);
    }
    if (nota.FieldByName(u"RATEIO_MANUAL").AsInteger() == 1) {
        if (linha.FieldByName(u"VALOR_RATEIO").AsFloat() == 0)
            Recusa(QStringLiteral("Atenção! Quando a opção Rateio Manual estiver selecionada para os documentos "
                                  "referenciados é obrigatório preencher o Valor de Rateio!"),
                   ui::mtError);
        const double soma =
            Escalar(QStringLiteral("SELECT NVL(SUM(D.VALOR_RATEIO), 0) FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
                                   "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND D.ID_NOTA_ENTRADA_DOCUMENTOS <> :ID"),
                    {{"SEQUENCIAL", form_.Chave()}, {"ID", linha.FieldByName(u"ID_NOTA_ENTRADA_DOCUMENTOS").AsFloat()}})
                .toDouble() +
            linha.FieldByName(u"VALOR_RATEIO").AsFloat();
        const double total = nota.FieldByName(u"VALOR_TOTAL").AsFloat();
        if (soma > total)
            Recusa(QStringLiteral("Atenção! O valor do Rateio dos documentos referenciados de Entrada R$ %1 ultrapassou o "
                                  "valor da nota Fiscal R$ %2! Por Favor Verifique!")
                       .arg(FormatFloat(u"#,##0.00", soma), FormatFloat(u"#,##0.00", total)),
                   ui::mtError);
    }
    if (tipo != u"NP") {
        linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").Clear();
        linha.FieldByName(u"NP_MODELO_DOCUMENTO_FISCAL").Clear();
        return;
    }
    linha.FieldByName(u"TIPO").SetValue(QStringLiteral("P"));
    const std::pair<const char16_t*, const char*> obrigatorios[] = {
        {u"NP_MODELO_DOCUMENTO_FISCAL", "O modelo do documento fiscal deve ser informado ! "},
        {u"ESPECIE", "A Espécie deve ser informada ! "},
        {u"NUMERO_DOCUMENTO", "O número do documento fiscal deve ser informado ! "},
        {u"SERIE", "A Série deve ser informada ! "},
        {u"CODIGO_ENTIDADE", "O Pecuarista deve ser informado ! "},
        {u"NP_ID_PROPRIEDADE_RURAL", "A Propriedade Rural deve ser informada ! "},
        {u"DATA_EMISSAO", "A Data de Emissão deve ser informada ! "},
    };
    for (const auto& [coluna, mensagem] : obrigatorios)
        if (linha.FieldByName(coluna).AsString().trimmed().isEmpty())
            Recusa(QString::fromUtf8(mensagem), ui::mtError);
    if (linha.FieldByName(u"ESPECIE").AsString() == u"NFe" && linha.FieldByName(u"CHAVE_ACESSO").AsString().isEmpty())
        Recusa(QStringLiteral("A chave de acesso deve ser informada quando espécie for NFe! "), ui::mtError);
}

} // namespace ne::entry_invoice
