#include "entry_invoice/detail/documentos_referenciados_nota.h"

#include "entry_invoice/detail/detalhes_nota.h"
#include "forms/form_building.h"
#include "entry_invoice/detail/documentos_referenciados_dialogo.h"
#include "entry_invoice/detail/documentos_relacionados.h"
#include "entry_invoice/detail/documentos_relacionados_aba.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/referencias_verificacao.h"
#include "entry_invoice/record/consulta.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <memory>
#include <tuple>
#include <QScopeGuard>

namespace ne::entry_invoice {

namespace {

const QString kColunas = QStringLiteral(
    "NOTA_ENTRADA_RELACIONADA, NOTA_SAIDA_RELACIONADA, TIPO, ESPECIE, CHAVE_ACESSO, VALOR_RATEIO, SEQUENCIAL_ROMANEIO, "
    "NUMERO_DOCUMENTO, SERIE, DATA_EMISSAO, CODIGO_FORNECEDOR, CODIGO_ENTIDADE, CLIENTE_FORNECEDOR, "
    "NP_ID_PROPRIEDADE_RURAL, DESC_PROPRIEDADE_RURAL, NP_MODELO_DOCUMENTO_FISCAL, ID_NOTA_FISCAL_PRODUTOR, ID_CTE, "
    "ID_RECEBIMENTO_GADO, DESCRICAO_FORNECEDOR, DESCRICAO_NOTA, VALOR_TOTAL, VALOR_FRETE");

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

DocumentosReferenciadosNota::DocumentosReferenciadosNota(TF_Nota_Entrada_Detalhe_Novo& form)
    : Aba(new AbaDocumentosRelacionados(form)), form_(form)
{
    data::Query& q = *form.q_DocumentosRelacionados;
    q.SetCachedUpdates(true);
    // An invoice referred to by 0 is none at all.
    forms::Atualizacao(q,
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
            linha.FieldByName(u"VALOR_RATEIO").SetValue(retornaValorPendenteRel(form_.Chave()));
    };
    q.BeforePost = [this](data::DataSet& linha) {
        // A freight typed in the grid changes nothing the checks look at.
        if (!F_Nota_entrada_Detalhe_Documento_Referenciados_Novo && SoFreteAlterado(linha))
            return;
        ChecaReferencia();
    };
    // The dialog's save writes its line; a freight typed in the grid is written at once.
    q.AfterPost = [this, &q](data::DataSet&) {
        if (F_Nota_entrada_Detalhe_Documento_Referenciados_Novo)
            return;
        form_.MainTable->GetDatabase().InOneTransaction([&q] { q.ApplyUpdates(); });
        q.CommitUpdates();
    };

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
    // "Modifica" of the grid's menu adds a line too, as it always has.
    forms::MenuDaGrade(*form.grdDocumentosRelacionados, "PopupMenu13",
                {{"Adiciona3", "Adiciona", "Ins", [this] { b_addDocumentosRelacionadosClick(); }},
                 {"Modifica3", "Modifica", "Alt+Enter", [this] { b_addDocumentosRelacionadosClick(); }},
                 {"Exclui3", "Exclui", "Ctrl+Del", [this] { b_excluiRefClick(); }}});
}

void DocumentosReferenciadosNota::Reabre()
{
    forms::ReabrePorNota(*form_.q_DocumentosRelacionados, form_.Chave());
    Aba->AjustaControles(b_addDocumentosRelacionados->Enabled());
}

void DocumentosReferenciadosNota::FormShow()
{
    Aba->FormShow(b_addDocumentosRelacionados->Enabled());
}

void DocumentosReferenciadosNota::HabilitaTipo()
{
    Aba->HabilitaTipo(b_addDocumentosRelacionados->Enabled());
}

void DocumentosReferenciadosNota::AoEntrarNaAba()
{
    HabilitaTipo();
    Aba->MostraColunasDoTipo();
}

bool DocumentosReferenciadosNota::SoFreteAlterado(const data::DataSet& linha)
{
    if (linha.State() != data::dsEdit)
        return false;
    bool frete = false;
    for (int i = 0; i < linha.FieldCount(); ++i) {
        const data::Field& campo = linha.Fields(i);
        if (campo.Value() == campo.OldValue())
            continue;
        if (campo.FieldName().compare(u"VALOR_FRETE", Qt::CaseInsensitive) != 0 &&
            campo.FieldName().compare(u"VALOR_FRETE_DOCUMENTO", Qt::CaseInsensitive) != 0)
            return false;
        frete = true;
    }
    return frete;
}

void DocumentosReferenciadosNota::AbreDialogo(bool novo)
{
    if (form_.MainTable->State() == data::dsEdit || form_.MainTable->State() == data::dsInsert)
        GravaCabecalho(form_);
    Reabre();
    auto dialogo = std::make_unique<TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo>(form_, form_.DS_DocumentosRelacionados);
    F_Nota_entrada_Detalhe_Documento_Referenciados_Novo = dialogo.get();
    const auto esquece = qScopeGuard([this] { F_Nota_entrada_Detalhe_Documento_Referenciados_Novo = nullptr; });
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
    if (ui::MessageDlg(QStringLiteral("Confirma exclusão do registro?"), ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    form_.MainTable->GetDatabase().InOneTransaction([&q] {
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
    // An exit invoice is sought on the row's load list when it names one.
    const QString onde = QStringLiteral(" FROM VORNA_MAT.%1 N WHERE N.%1 = :NUMERO AND N.SERIE = NVL(:SERIE, N.SERIE) "
                                        "AND N.CODIGO_EMPRESA = :EMPRESA")
                             .arg(tabela) +
                         (entrada || linha.FieldByName(u"SEQUENCIAL_ROMANEIO").IsNull()
                              ? QString()
                              : QStringLiteral(" AND N.SEQUENCIAL_ROMANEIO = :ROMANEIO"));
    // An incoming invoice of the partner whose CNPJ is typed on the page; any partner without one.
    const QString cnpj = entrada && F_Nota_entrada_Detalhe_Documento_Referenciados_Novo
                             ? F_Nota_entrada_Detalhe_Documento_Referenciados_Novo->edt_fornecedor_cliente_ne->Text().trimmed()
                             : QString();
    const QString doParceiro =
        cnpj.isEmpty() ? QString()
                       : QStringLiteral(" AND (N.CODIGO_CLIENTE IN (SELECT C.CODIGO_CLIENTE FROM VORNA_FIN.CLIENTE C "
                                        "WHERE C.CGC = :CNPJ) OR N.CODIGO_FORNECEDOR IN (SELECT F.CODIGO_FORNECEDOR "
                                        "FROM VORNA_MAT.FORNECEDOR F WHERE F.CGC = :CNPJ))");
    const double numero = linha.FieldByName(u"NUMERO_DOCUMENTO").AsFloat();
    const QVariant serie = linha.FieldByName(u"SERIE").Value();
    const QVariant romaneio = linha.FieldByName(u"SEQUENCIAL_ROMANEIO").Value();
    const double empresa = form_.MainTable->FieldByName(u"CODIGO_EMPRESA").AsFloat();
    const auto consulta = [&](const QString& colunas) {
        return forms::PrimeiraLinhaDosNomeados(colunas + onde + doParceiro, {{"NUMERO", numero},
                                                                      {"SERIE", serie},
                                                                      {"EMPRESA", empresa},
                                                                      {"ROMANEIO", romaneio},
                                                                      {"CNPJ", cnpj}});
    };
    const int quantas = consulta(QStringLiteral("SELECT COUNT(*)")).front().toInt();
    const QString qual = entrada ? QStringLiteral("entrada") : QStringLiteral("saída");
    if (quantas == 0)
        Recusa(QStringLiteral("A nota de %1 informada não foi localizada. Por favor, verifique os dados!").arg(qual));
    if (quantas > 1)
        Recusa(QStringLiteral("Existe mais de uma nota de %1 cadastrada com os parametros informados. \r"
                              "Por favor, localize a nota desejada pelo botão de pesquisa!")
                   .arg(qual));
    const std::vector<QVariant> nota = consulta(QStringLiteral("SELECT N.%1, N.SITUACAO").arg(chave));
    if (entrada && nota[0].toDouble() == form_.Chave())
        Recusa(QStringLiteral("Operação não permitida! A Nota Fiscal que está sendo editada não pode ser relacionada a "
                              "ela mesma!"));
    if (nota[1].toString() == u"C" || nota[1].toString() == u"R")
        Recusa(QStringLiteral("Operação não permitida! Nota Fiscal Cancelada ou Denegada!"));
    return nota[0].toDouble();
}

void DocumentosReferenciadosNota::InsereNotasDoRomaneio()
{
    data::Query& linha = *form_.q_DocumentosRelacionados;
    const bool frete = form_.Estado.vNF_Frete == 1;
    data::Query saidas;
    saidas.SetDatabaseName(core::AliasBanco());
    // A transshipped load list is referred to by its master.
    saidas.SQL().SetText(QStringLiteral(
        "SELECT S.SEQUENCIAL_NOTA_SAIDA, CASE WHEN M.SEQUENCIAL_ROMANEIO IS NOT NULL AND NVL(M.TRANSBORDO_CARGA, 0) = 1 "
        "THEN M.SEQUENCIAL_ROMANEIO ELSE S.SEQUENCIAL_ROMANEIO END, S.NOTA_SAIDA, S.SERIE, S.ESPECIE, S.CHAVE_ACESSO, "
        "C.RAZAO_SOCIAL FROM VORNA_MAT.NOTA_SAIDA S JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO "
        "LEFT JOIN VORNA_VEN.ROMANEIO M ON M.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO_MESTRE "
        "LEFT JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = S.CODIGO_CLIENTE "
        "WHERE (R.SEQUENCIAL_ROMANEIO = :ROMANEIO OR R.SEQUENCIAL_ROMANEIO_MESTRE = :ROMANEIO) "
        "AND S.SITUACAO NOT IN ('C', 'R') AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
        "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND D.NOTA_SAIDA_RELACIONADA = S.SEQUENCIAL_NOTA_SAIDA) "
        "AND (:FRETE = 0 OR NOT EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
        "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA "
        "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA K ON K.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
        "WHERE D.NOTA_SAIDA_RELACIONADA = S.SEQUENCIAL_NOTA_SAIDA AND D.TIPO = 'S' AND NVL(K.FRETE, 0) = 1 "
        "AND D.SEQUENCIAL_NOTA_ENTRADA <> :SEQUENCIAL)) ORDER BY S.SEQUENCIAL_NOTA_SAIDA"));
    saidas.ParamByName(u"ROMANEIO").SetValue(linha.FieldByName(u"SEQUENCIAL_ROMANEIO").Value());
    saidas.ParamByName(u"SEQUENCIAL").SetValue(form_.Chave());
    saidas.ParamByName(u"FRETE").SetValue(frete ? 1 : 0);
    saidas.Open();
    if (saidas.IsEmpty())
        Recusa(QStringLiteral("Não existem notas disponíveis para o romaneio informado!"));
    for (; !saidas.Eof(); saidas.Next())
        Executa(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, "
                               "SEQUENCIAL_NOTA_ENTRADA, NOTA_SAIDA_RELACIONADA, SEQUENCIAL_ROMANEIO, TIPO, "
                               "NUMERO_DOCUMENTO, SERIE, ESPECIE, CHAVE_ACESSO, CLIENTE_FORNECEDOR, VALOR_RATEIO) "
                               "VALUES (:ID, :SEQUENCIAL, :SAIDA, :ROMANEIO, 'S', :NUMERO, :SERIE, :ESPECIE, :CHAVE, "
                               ":CLIENTE, 0)"),
                {{"ID", core::ProximoSequencial(QStringLiteral("VORNA_MAT.SQ_NOTA_ENTRADA_DOCUMENTOS"))},
                 {"SEQUENCIAL", form_.Chave()},
                 {"SAIDA", saidas.Fields(0).Value()},
                 {"ROMANEIO", saidas.Fields(1).Value()},
                 {"NUMERO", saidas.Fields(2).Value()},
                 {"SERIE", saidas.Fields(3).Value()},
                 {"ESPECIE", saidas.Fields(4).Value()},
                 {"CHAVE", saidas.Fields(5).Value()},
                 {"CLIENTE", saidas.Fields(6).Value()}});
}

void DocumentosReferenciadosNota::RecusaSaidaDeOutroFrete(double saida)
{
    const std::vector<QVariant> outra = PrimeiraLinha(
        QStringLiteral("SELECT N.ESPECIE, N.NOTA_ENTRADA, N.SERIE, N.DATA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D "
                       "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA "
                       "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA K ON K.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "WHERE D.NOTA_SAIDA_RELACIONADA = :SAIDA AND D.TIPO = 'S' AND NVL(K.FRETE, 0) = 1 "
                       "AND D.SEQUENCIAL_NOTA_ENTRADA <> :SEQUENCIAL"),
        {{"SAIDA", saida}, {"SEQUENCIAL", form_.Chave()}});
    if (outra.empty())
        return;
    Recusa(QStringLiteral("Não é permitido referenciar esta nota de saída neste documento de frete pois ela está sendo "
                          "referenciada no documento %1-%2-%3 do dia %4!")
               .arg(outra[0].toString(), outra[1].toString(), outra[2].toString(),
                    outra[3].toDate().toString(QStringLiteral("dd/MM/yyyy"))));
}

bool DocumentosReferenciadosNota::ChecaNotaRelacionada(bool entrada, bool inserindo)
{
    data::Query& linha = *form_.q_DocumentosRelacionados;
    TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* dialogo = F_Nota_entrada_Detalhe_Documento_Referenciados_Novo;
    const QVariant escolhida = !dialogo ? QVariant()
                               : entrada ? dialogo->nota_entrada_relacionada
                                         : dialogo->nota_saida_relacionada;
    const bool semNumero = linha.FieldByName(u"NUMERO_DOCUMENTO").IsNull() && escolhida.isNull();
    if (semNumero && (entrada || linha.FieldByName(u"SEQUENCIAL_ROMANEIO").IsNull()))
        Recusa(entrada ? QStringLiteral("Operação não permitida! Uma nota de entrada deve ser informada!")
                       : QStringLiteral("Operação não permitida! Um romaneio ou uma nota de saída deve ser informada!"));
    if (semNumero) {
        // A whole load list: one row per exit invoice; its own row only carried the list.
        InsereNotasDoRomaneio();
        if (dialogo)
            dialogo->linhaRomaneio = linha.FieldByName(u"ID_NOTA_ENTRADA_DOCUMENTOS").Value();
        return true;
    }
    const double chave = escolhida.isNull() ? ResolveNota(entrada) : escolhida.toDouble();
    const QString coluna = entrada ? QStringLiteral("NOTA_ENTRADA_RELACIONADA") : QStringLiteral("NOTA_SAIDA_RELACIONADA");
    // An exit invoice is looked for on a changed line too.
    if ((inserindo || !entrada) && !Escalar(QStringLiteral("SELECT 1 FROM VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS D WHERE "
                                             "D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND D.%1 = :CHAVE")
                                  .arg(coluna),
                              {{"SEQUENCIAL", form_.Chave()}, {"CHAVE", chave}})
                             .isNull())
        Recusa(QStringLiteral("Documento já relacionado!"));
    linha.FieldByName(u"TIPO").SetValue(entrada ? QStringLiteral("E") : QStringLiteral("S"));
    linha.FieldByName(u"NOTA_ENTRADA_RELACIONADA").SetValue(entrada ? chave : 0.0);
    linha.FieldByName(u"NOTA_SAIDA_RELACIONADA").SetValue(entrada ? 0.0 : chave);
    if (!entrada && form_.Estado.vNF_Frete == 1)
        RecusaSaidaDeOutroFrete(chave);
    return false;
}

void DocumentosReferenciadosNota::ChecaNotaProdutorDaRecepcao()
{
    data::Query& linha = *form_.q_DocumentosRelacionados;
    // A reception row without its producer invoice would refer to nothing.
    if (linha.FieldByName(u"ID_NOTA_FISCAL_PRODUTOR").IsNull())
        Recusa(QStringLiteral("Operação não permitida! Uma nota fiscal de produtor deve ser informada!"));
    linha.FieldByName(u"TIPO").SetValue(QStringLiteral("R"));
    linha.FieldByName(u"NOTA_ENTRADA_RELACIONADA").SetValue(0.0);
    linha.FieldByName(u"NOTA_SAIDA_RELACIONADA").SetValue(0.0);
}

void DocumentosReferenciadosNota::ChecaRateioManual()
{
    data::Query& linha = *form_.q_DocumentosRelacionados;
    data::Query& nota = *form_.MainTable;
    if (linha.FieldByName(u"VALOR_RATEIO").AsFloat() == 0)
        Recusa(QStringLiteral("Atenção! Quando a opção Rateio Manual estiver selecionada para os documentos "
                              "referenciados é obrigatório preencher o Valor de Rateio!"),
               ui::mtError);
    validaValorRateioDocRel(form_.Chave(), linha.FieldByName(u"ID_NOTA_ENTRADA_DOCUMENTOS").Value(),
                            linha.FieldByName(u"VALOR_RATEIO").AsFloat(), nota.FieldByName(u"VALOR_TOTAL").AsFloat());
}

void DocumentosReferenciadosNota::ChecaNotaDoPecuarista()
{
    data::Query& linha = *form_.q_DocumentosRelacionados;
    linha.FieldByName(u"TIPO").SetValue(QStringLiteral("P"));
    VerificaPropriedadeDoPecuarista(linha);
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
    VerificaChaveNotaProdutor(linha);
}

void DocumentosReferenciadosNota::ChecaReferencia()
{
    data::Query& linha = *form_.q_DocumentosRelacionados;
    data::Query& nota = *form_.MainTable;
    TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* dialogo = F_Nota_entrada_Detalhe_Documento_Referenciados_Novo;
    // The document is the page's; the producer invoice's checks are the invoice kind's.
    const QString tipoNota = nota.FieldByName(u"TIPO_DOCUMENTOS_RELACIONADOS").AsString();
    const QString tipo = dialogo ? dialogo->TipoDaPagina() : tipoNota;
    if (linha.FieldByName(u"SEQUENCIAL_ROMANEIO").AsFloat() == 0)
        linha.FieldByName(u"SEQUENCIAL_ROMANEIO").Clear();
    linha.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").SetValue(form_.Chave());
    const bool inserindo = linha.State() == data::dsInsert;
    if (dialogo)
        dialogo->linhaRomaneio = QVariant();
    if (tipo == u"CT" && linha.FieldByName(u"ID_CTE").IsNull())
        Recusa(QStringLiteral("Operação não permitida! CTe não informado!"));
    if ((tipo == u"NE" || tipo == u"NS") && ChecaNotaRelacionada(tipo == u"NE", inserindo))
        return;
    if (tipo == u"RG")
        ChecaNotaProdutorDaRecepcao();
    if (nota.FieldByName(u"RATEIO_MANUAL").AsInteger() == 1)
        ChecaRateioManual();
    if (tipoNota != u"NP") {
        linha.FieldByName(u"NP_ID_PROPRIEDADE_RURAL").Clear();
        linha.FieldByName(u"NP_MODELO_DOCUMENTO_FISCAL").Clear();
        return;
    }
    ChecaNotaDoPecuarista();
}

} // namespace ne::entry_invoice
