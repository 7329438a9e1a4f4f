#include "entry_invoice/detail/fechamento.h"

#include "entry_invoice/detail/conferencia_nota.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/itens_nota.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/routine_query.h"
#include "core/u_vorna_db.h"
#include "platform/data/query.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <array>
#include <optional>

namespace ne::entry_invoice {

namespace {

[[noreturn]] void Recusa(const QString& mensagem, ui::MsgDlgType tipo = ui::mtError)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    ne::Abort();
}

// What a failed close or reopen puts back on the record on screen.
constexpr std::array kLembrados{u"SITUACAO", u"DESCRICAO_SITUACAO", u"USUARIO_BAIXA_DIVERGENCIA",
                                u"DATA_BAIXA_DIVERGENCIA", u"JUSTIFICATIVA_BAIXA_DIVERGEN", u"IMPORTADA",
                                u"VALOR_RESSARCIMENTO"};

} // namespace

bool FechamentoReabreNaSituacao(const QString& situacao)
{
    return SituacaoBloqueada(situacao) && situacao != u"O";
}

int DivergenciasAbertas(double sequencialNotaEntrada, const QString& tipo)
{
    return Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D "
                                  "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND D.TIPO = :TIPO "
                                  "AND NVL(D.SITUACAO, ' ') <> 'R'"),
                   {{"SEQUENCIAL", sequencialNotaEntrada}, {"TIPO", tipo}})
        .toInt();
}

void FechamentoNota::Executa()
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    data::Query& nota = *f.MainTable;
    f.Estado.Tipo_Operacao = QStringLiteral("N");
    f.Estado.EnviaWebHooks = QStringLiteral("N");
    const bool reabre = FechamentoReabreNaSituacao(f.Situacao());

    if (!reabre)
        RecusasDoFechamento();
    RecusasComuns();
    const bool devolucaoCancelada = SituacaoDevolucao() == u"C";
    if (VerificaInventarioFinalizado(f.Chave(), reabre ? QStringLiteral("Reabrir") : QStringLiteral("Fechar")))
        ne::Abort();
    if (reabre)
        RecusasDaReabertura();

    std::vector<QVariant> lembrados;
    for (const char16_t* campo : kLembrados)
        lembrados.push_back(nota.FieldByName(campo).Value());
    const double chave = f.Chave();
    try {
        f.NumaTransacao([&] {
            f.GaranteEdicao();
            // The return was cancelled: the invoice is the company's own entry again.
            if (devolucaoCancelada)
                nota.FieldByName(u"IMPORTADA").SetValue(0);
            if (nota.FieldByName(u"IMPORTADA").AsInteger() == 1)
                ItensNotaEntrada::RegeneraTributacao(chave);
            if (ajustaVinculoConsole_)
                GravaVinculoConsole();
            MarcaLotesDevolucao(!reabre);
            if (reabre) {
                Reabre();
            } else {
                f.DefineSituacaoPelaValidacao();
                f.Estado.Tipo_Operacao = QStringLiteral("I");
            }
            f.GaranteEdicao();
            f.Grava();
        });
    } catch (...) {
        f.GaranteEdicao();
        for (size_t i = 0; i < kLembrados.size(); ++i)
            nota.FieldByName(kLembrados[i]).SetValue(lembrados[i]);
        f.Estado.EnviaWebHooks = QStringLiteral("N");
        f.Estado.Tipo_Operacao = QStringLiteral("N");
        if (vImportacaoXML)
            f.encontrouDivergencia = true;
        throw;
    }
    nota.Edit();

    f.Conferencia->Reabre();
    const QString situacao = f.Situacao();
    f.ativaDesativaTela(!SituacaoBloqueada(situacao));
    if (!reabre)
        f.MostraDivergencias(situacao);
    f.b_baixar->SetEnabled(situacao == u"D" || situacao == u"V");
    f.AjustaCamposTransporte();
}

void FechamentoNota::RecusasDoFechamento()
{
    data::Query& nota = *form_.MainTable;
    const QString especie = nota.FieldByName(u"ESPECIE").AsString().toUpper();
    if (core::LeConfiguracao(QStringLiteral("VALIDA_SITUACAO_NE_FECHAMENTO")).toInt() == 1 &&
        !nota.FieldByName(u"CHAVE_ACESSO_NFE").AsString().trimmed().isEmpty() &&
        (especie == u"NFE" || especie == u"CTE") && !vImportacaoXML) {
        const QString sefaz = core::Road<ISituacaoSefazFechamento>::Get().Situacao(form_.Chave());
        if (sefaz == u"CANCELADA")
            Recusa(QStringLiteral("Nota de Entrada ") + nota.FieldByName(u"NOTA_ENTRADA").AsString() +
                   QStringLiteral(", Chave de Acesso ") + nota.FieldByName(u"CHAVE_ACESSO_NFE").AsString() +
                   QStringLiteral(" não pode ser fechada, pois encontra-se com a situação na sefaz de CANCELADA!"));
    }
    if (form_.Nota.UtilizaConsoleDivergencia == 1)
        VerificaConsoleDivergencia();
    if (form_.grpBoletim->Visible())
        VerificaQuebraPesoDevolucao();
}

void FechamentoNota::VerificaConsoleDivergencia()
{
    data::Query& nota = *form_.MainTable;
    const double chave = form_.Chave();
    const QString pendencias =
        Escalar(QStringLiteral("SELECT VORNA_MAT.PKG_NOTA_ENTRADA_OCORR_ITEM.VERIFICA_OCORRENCIA_PENDENTE(:SEQUENCIAL) "
                               "PENDENCIAS FROM DUAL"),
                {{"SEQUENCIAL", chave}})
            .toString()
            .trimmed();
    if (!pendencias.isEmpty() && pendencias != u"NENHUMA")
        Recusa(QStringLiteral("Operação não Permitida!\rFalta a finalização da ocorrência Resolvida pelo Console de "
                              "Divergência de Compras:\r") +
                   pendencias,
               ui::mtWarning);

    const bool categoriaComplemento =
        core::BuscaCampo(QStringLiteral("VORNA_MAT.CATEGORIA_NOTA_ENTRADA"), QStringLiteral("NOTA_COMPLEMENTO"),
                         QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"), {},
                         nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").Value())
            .toInt() == 1;
    if (!categoriaComplemento)
        return;
    ajustaVinculoConsole_ = true;
    if (nota.FieldByName(u"NOTA_COMPLEMENTO").IsNull() || nota.FieldByName(u"SERIE_COMPLEMENTO").AsString().isEmpty())
        return;
    // The origin invoice of the same partner: fixed conditions for the
    // partner codes given, the codes themselves bound.
    const QString fornecedor = nota.FieldByName(u"CODIGO_FORNECEDOR").AsString().trimmed();
    const QString cliente = nota.FieldByName(u"CODIGO_CLIENTE").AsString().trimmed();
    auto consulta = core::ConsultaDataBase(
        QStringLiteral("SELECT E.SEQUENCIAL_NOTA_ENTRADA, (SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM I "
                       "JOIN VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D ON D.ID_NOTA_ENTRADA_DIVERGENCIA = I.ID_NOTA_ENTRADA_DIVERGENCIA "
                       "JOIN VORNA_MAT.OCORRENCIAS_COMPRAS O ON O.ID_OCORRENCIAS_COMPRAS = I.ID_OCORRENCIAS_COMPRAS "
                       "WHERE D.SEQUENCIAL_NOTA_ENTRADA = E.SEQUENCIAL_NOTA_ENTRADA AND O.TIPO_DIVERGENCIA = 'NF' "
                       "AND I.DATA_APROVACAO IS NULL AND O.TIPO_OPERACAO = 'C') DIVERGENCIAS "
                       "FROM VORNA_MAT.NOTA_ENTRADA E "
                       "WHERE E.NOTA_ENTRADA = :NOTA_ORIGEM AND E.SERIE = :SERIE_ORIGEM AND E.CODIGO_EMPRESA = :EMPRESA") +
        (fornecedor.isEmpty() ? QString() : QStringLiteral(" AND NVL(E.CODIGO_FORNECEDOR, E.CODIGO_CLIENTE) = :FORNECEDOR")) +
        (cliente.isEmpty() ? QString() : QStringLiteral(" AND NVL(E.CODIGO_CLIENTE, E.CODIGO_FORNECEDOR) = :CLIENTE")) +
        QStringLiteral(" ORDER BY E.SEQUENCIAL_NOTA_ENTRADA"));
    consulta->ParamByName(u"NOTA_ORIGEM").SetAsFloat(nota.FieldByName(u"NOTA_COMPLEMENTO").AsFloat());
    consulta->ParamByName(u"SERIE_ORIGEM").SetAsString(nota.FieldByName(u"SERIE_COMPLEMENTO").AsString());
    consulta->ParamByName(u"EMPRESA").SetAsFloat(nota.FieldByName(u"CODIGO_EMPRESA").AsFloat());
    if (!fornecedor.isEmpty())
        consulta->ParamByName(u"FORNECEDOR").SetAsFloat(fornecedor.toDouble());
    if (!cliente.isEmpty())
        consulta->ParamByName(u"CLIENTE").SetAsFloat(cliente.toDouble());
    consulta->Open();
    std::vector<QVariant> origem;
    if (!consulta->IsEmpty())
        origem = {consulta->Fields(0).Value(), consulta->Fields(1).Value()};
    if (origem.empty())
        return;
    if (origem[1].toInt() > 0) {
        if (vImportacaoXML)
            form_.encontrouDivergencia = true;
        Recusa(QStringLiteral("Operação não Permitida!\rEmpresas que utilizam o Console de Divergências de Compras de "
                              "Suprimentos deverão possuir uma Ocorrência \rdo Tipo \"Nota Entrada x Físico\", e "
                              "Operação igual a \"ACEITAR E SOLICITAR NF COMPLEMENTO\" Resolvida pelo Console \rde "
                              "Divergência de Compras de Suprimento e que esteja Aprovada!"),
               ui::mtWarning);
    }
    origemComplemento_ = origem[0].toDouble();
}

void FechamentoNota::GravaVinculoConsole()
{
    const double chave = form_.Chave();
    if (origemComplemento_)
        entry_invoice::Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.VINCULAR_OCORRENCIA("
                                              ":P_SEQUENCIAL_NOTA_COMPLEMENTO, :P_SEQUENCIAL_NOTA_VINCULADA); END;"),
                               {{"P_SEQUENCIAL_NOTA_COMPLEMENTO", chave},
                                {"P_SEQUENCIAL_NOTA_VINCULADA", *origemComplemento_}});
    else
        entry_invoice::Executa(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.DESVINCULAR_OCORRENCIA("
                                              ":P_SEQUENCIAL_NOTA_ENTRADA); END;"),
                               {{"P_SEQUENCIAL_NOTA_ENTRADA", chave}});
}

double FechamentoNota::ChaveDaEstrada() const
{
    // An importer may close an invoice other than the record on screen.
    if (vImportacaoXML && form_.SequenceNotaEntradaImportacao != 0)
        return form_.SequenceNotaEntradaImportacao;
    return form_.Chave();
}

void FechamentoNota::VerificaQuebraPesoDevolucao()
{
    const double chave = ChaveDaEstrada();
    const std::vector<QVariant> boletim =
        PrimeiraLinha(QStringLiteral("SELECT NVL(B.GERA_RECEPCAO_FISICA, 0), NVL(M.QUEBRA_PESO, 0), "
                                     "(SELECT NVL(P.LIMITE_QUEBRA_PESO, 0) FROM VORNA_MAT.PARAMETRO_MATERIAIS P "
                                     "WHERE P.CODIGO_EMPRESA = :EMPRESA) "
                                     "FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B JOIN VORNA_VEN.MOTIVO_DEVOLUCAO_VENDA M "
                                     "ON M.CODIGO_MOTIVO_DEVOLUCAO_VENDA = B.CODIGO_MOTIVO_DEVOLUCAO_VENDA "
                                     "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV"),
                      {{"EMPRESA", form_.MainTable->FieldByName(u"CODIGO_EMPRESA").Value()}, {"SEQUENCIAL", chave}});
    if (boletim.empty() || boletim[0].toInt() != 0 || boletim[1].toInt() != 1 || boletim[2].toDouble() <= 0)
        return;
    const bool divergente =
        Escalar(QStringLiteral("SELECT COUNT(*) FROM TABLE(VORNA_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(:SEQUENCIAL)) D "
                               "WHERE D.DIFERENCA_AJUSTE_MANUAL >= 1"),
                {{"SEQUENCIAL", chave}})
            .toInt() > 0;
    if (!divergente)
        return;
    // An unattended import records the finding and goes on.
    if (vImportacaoXML) {
        form_.encontrouDivergencia = true;
        return;
    }
    Recusa(QStringLiteral("Existe divergência, por favor verificar na aba conferência, detalhes da recepção física "
                          "(Diferença)!"));
}

void FechamentoNota::MarcaLotesDevolucao(bool fechando)
{
    // Only batches whose order left on an exit invoice.
    const QString lotes = QStringLiteral(
        "ID_LOTE_DEVOLUCAO IN (SELECT L.ID_LOTE_DEVOLUCAO FROM VORNA_VEN.LOTE_DEVOLUCAO L "
        "JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV B ON B.ID_BOLETIM_OCORRENCIA_DEV = L.ID_BOLETIM_OCORRENCIA_DEV "
        "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_SAIDA NS "
        "WHERE NS.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO))");
    if (fechando)
        entry_invoice::Executa(QStringLiteral("UPDATE VORNA_VEN.LOTE_DEVOLUCAO SET DATA_FIM_PROCESSO = SYSDATE, "
                                              "USUARIO_FIM_PROCESSO = USER WHERE ") + lotes,
                               {{"SEQUENCIAL", ChaveDaEstrada()}});
    else
        entry_invoice::Executa(QStringLiteral("UPDATE VORNA_VEN.LOTE_DEVOLUCAO SET DATA_FIM_PROCESSO = NULL, "
                                              "USUARIO_FIM_PROCESSO = NULL WHERE ") + lotes,
                               {{"SEQUENCIAL", ChaveDaEstrada()}});
}

bool VerificaInventarioFinalizado(double sequencialNotaEntrada, const QString& verbo)
{
    // Fixed texts per verb; the invoice is bound.
    QString regraData;
    if (verbo == u"Fechar")
        regraData = QStringLiteral(
            "((P.UTILIZA_DATA_BASE_INVENTARIO = 1 AND NE.DATA_ENTRADA < TRUNC(I.DATA_BASE_ESTOQUE)) "
            "OR (P.UTILIZA_DATA_BASE_INVENTARIO = 0 AND NE.DATA_ENTRADA < TRUNC(I.DATA_FIM_CONTAGEM)))");
    else if (verbo == u"Reabrir")
        regraData = QStringLiteral(
            "((P.UTILIZA_DATA_BASE_INVENTARIO = 1 AND NE.DATA_ENTRADA <= I.DATA_BASE_ESTOQUE) "
            "OR (P.UTILIZA_DATA_BASE_INVENTARIO = 0 AND NE.DATA_ENTRADA < TRUNC(I.DATA_FIM_CONTAGEM)) "
            "OR (P.UTILIZA_DATA_BASE_INVENTARIO = 0 AND NE.DATA_ENTRADA = TRUNC(NE.DATA_CRIACAO) "
            "AND NE.DATA_CRIACAO <= I.DATA_FIM_CONTAGEM))");
    else
        return false;
    const QVariant inventario = Escalar(
        QStringLiteral("SELECT MIN(I.ID_INVENTARIO) FROM VORNA_MAT.NOTA_ENTRADA NE "
                       "JOIN VORNA_MAT.ITEM_ENTRADA IE ON IE.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA "
                       "JOIN VORNA_MAT.MATERIAL MA ON MA.CODIGO_MATERIAL = IE.CODIGO_MATERIAL "
                       "JOIN VORNA_VEN.PRODUTO PR ON PR.CODIGO_MATERIAL = MA.CODIGO_MATERIAL "
                       "JOIN VORNA_PCP.INVENTARIO_PRODUTO IP ON IP.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO "
                       "JOIN VORNA_PCP.INVENTARIO I ON I.ID_INVENTARIO = IP.ID_INVENTARIO "
                       "JOIN VORNA_MAT.ALMOXARIFADO AL ON AL.CODIGO_ALMOXARIFADO = I.CODIGO_ALMOXARIFADO "
                       "AND AL.CODIGO_EMPRESA = NE.CODIGO_EMPRESA "
                       "JOIN VORNA_PCP.PARAMETROS P ON P.CODIGO_EMPRESA = AL.CODIGO_EMPRESA "
                       "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA CN ON CN.SEQUENCIAL_CATEGORIA_ENTRADA = NE.SEQUENCIAL_CATEGORIA_ENTRADA "
                       "WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND CN.ATUALIZA_ESTOQUE_ENTRADA = 'N' "
                       "AND I.SITUACAO = 2 AND ") +
            regraData,
        {{"SEQUENCIAL", sequencialNotaEntrada}});
    if (inventario.isNull())
        return false;
    ui::MessageDlg(QStringLiteral("Atenção! Não é possível ") + verbo +
                       QStringLiteral(" a Nota pois existe o Inventário ") + QString::number(inventario.toLongLong()) +
                       QStringLiteral(" finalizado com data posterior a data de Entrada da Nota."),
                   ui::mtError, ui::mbOK);
    return true;
}

void FechamentoNota::RecusasComuns()
{
    data::Query& nota = *form_.MainTable;
    if (!nota.FieldByName(u"IMPORTACAO_QUORVANE_API").IsNull())
        Recusa(QStringLiteral("Esse Documento foi importado pela API Contábil e não pode ser Reaberto! Para "
                              "manutenção utilizar o cadastro de Manutenção Nota Entrada! "));
    if (nota.FieldByName(u"DATA_EMISSAO").IsNull() && !vImportacaoXML)
        Recusa(QStringLiteral("Data de Emissão deve ser preenchida! "));
    if (nota.FieldByName(u"ORIGEM").AsString() == u"A")
        Recusa(QStringLiteral("Essa Nota de Entrada foi gerada automaticamente pelo sistema e não poderá ser "
                              "reaberta. Por favor Verifique."),
               ui::mtWarning);
    const std::optional<QString> devolucao = SituacaoDevolucao();
    if (devolucao && *devolucao != u"C" && nota.FieldByName(u"SITUACAO").AsString() == u"F")
        Recusa(QStringLiteral("Atenção! Não é possivel reabrir a Nota, pois a mesma esta vinculada a uma Nota de "
                              "Devolução. \r\nPor favor, verifique!"));
}

std::optional<QString> FechamentoNota::SituacaoDevolucao() const
{
    const std::vector<QVariant> linha =
        PrimeiraLinha(QStringLiteral("SELECT NVL(NFE.SITUACAO, ' ') FROM VORNA_MAT.ENTRADA_NOTA_DEVOLUCAO E "
                                     "JOIN VORNA_MAT.NOTA_DEVOLUCAO NE ON NE.ID_NOTA_DEVOLUCAO = E.ID_NOTA_DEVOLUCAO "
                                     "JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NE.SEQUENCIAL_NOTA_SAIDA "
                                     "JOIN VORNA_NFE.NOTA_FISCAL NFE ON NFE.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL "
                                     "WHERE E.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL"),
                      {{"SEQUENCIAL", ChaveDaEstrada()}});
    if (linha.empty())
        return std::nullopt;
    return linha[0].toString().trimmed();
}

void FechamentoNota::RecusasDaReabertura()
{
    VerificaApuracaoFechada();
    data::Query& nota = *form_.MainTable;
    const QString origem = nota.FieldByName(u"ORIGEM").AsString();
    if (core::LeConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO")).toInt() == 1 &&
        (origem == u"M" || origem == u"D" || origem == u"R"))
        VerificaAprovacaoTitulos();
}

void FechamentoNota::VerificaApuracaoFechada()
{
    data::Query& nota = *form_.MainTable;
    const auto fechada = [&](const QString& tabela) {
        // The table is one of two fixed names, never a typed value.
        return Escalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabela +
                           QStringLiteral(" A WHERE A.CODIGO_EMPRESA = :EMPRESA AND A.DATA_FECHAMENTO IS NOT NULL "
                                          "AND :ENTRADA BETWEEN A.DATA_INICIAL AND A.DATA_FINAL "
                                          "AND EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA I "
                                          "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL)"),
                       {{"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()},
                        {"ENTRADA", nota.FieldByName(u"DATA_ENTRADA").Value()},
                        {"SEQUENCIAL", form_.Chave()}})
                   .toInt() > 0;
    };
    const bool icms = fechada(QStringLiteral("VORNA_FIS.APURACAO_ICMS"));
    const bool pisCofins = fechada(QStringLiteral("VORNA_FIS.APURACAO_PIS_COFINS"));
    if (icms && pisCofins)
        Recusa(QStringLiteral("Não é possível reabrir a nota porque as Apurações ICMS/IPI e PIS/COFINS deste período "
                              "já estão fechadas. Por favor, reabra as apurações para prosseguir com a reabertura da "
                              "Nota!"));
    if (icms)
        Recusa(QStringLiteral("Não é possível reabrir a nota porque a Apuração ICMS/IPI deste período já está "
                              "fechada. Por favor, reabra a apuração para prosseguir com a reabertura da Nota!"));
    if (pisCofins)
        Recusa(QStringLiteral("Não é possível reabrir a nota porque a Apuração PIS/COFINS deste período já está "
                              "fechada. Por favor, reabra a apuração para prosseguir com a reabertura da Nota!"));
}

void FechamentoNota::VerificaAprovacaoTitulos()
{
    data::Query& nota = *form_.MainTable;
    const std::vector<QVariant> parametros =
        PrimeiraLinha(QStringLiteral("SELECT NVL(P.APROVA_TITULO_FECHAMENTO_NOTA, 0), NVL(P.PERMITE_APROVACAO_CRIADOR, 0) "
                                     "FROM VORNA_FIN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :EMPRESA"),
                      {{"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()}});
    if (parametros.empty() || parametros[0].toInt() != 0)
        return;
    // The invoice's payables: through its due dates, or its own when it has none.
    const std::vector<QVariant> titulos = PrimeiraLinha(
        QStringLiteral("SELECT COUNT(*), MAX(CASE WHEN NVL(E.NECESSITA_APROVACAO, 0) = 1 THEN 1 ELSE 0 END), "
                       "MAX(CASE WHEN T.SITUACAO_APROVACAO IN ('V', 'A') THEN 1 ELSE 0 END) "
                       "FROM VORNA_FIN.TITULO_PAGAR T "
                       "LEFT JOIN VORNA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO "
                       "WHERE NVL(T.SITUACAO_APROVACAO, ' ') <> 'C' AND NVL(T.ORIGEM, ' ') NOT IN ('A', 'T') "
                       "AND (T.SEQUENCIAL_TITULO_PAGAR IN (SELECT V.SEQUENCIAL_TITULO_PAGAR FROM VORNA_MAT.VENCIMENTOS_NOTA V "
                       "WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL) "
                       "OR (T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.VENCIMENTOS_NOTA V "
                       "WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL)))"),
        {{"SEQUENCIAL", form_.Chave()}});
    if (titulos.empty() || titulos[0].toInt() == 0 || titulos[2].toInt() != 1)
        return;
    const bool especieAprova = titulos[1].toInt() == 1;
    const bool criadorAprova = parametros[1].toInt() == 1;
    // The creator's own approval levels are not kept here: with the creator
    // allowed to approve, approved payables of a species that needs approval
    // refuse the reopen as they do for a creator without levels.
    if ((!criadorAprova && !especieAprova) || (criadorAprova && especieAprova))
        Recusa(QStringLiteral("Os títulos a pagar dessa nota já passaram por aprovação financeira! Por favor efetue o "
                              "cancelamento da aprovação para depois reabrir a nota!"));
}

void FechamentoNota::Reabre()
{
    TF_Nota_Entrada_Detalhe_Novo& f = form_;
    data::Query& nota = *f.MainTable;
    entry_invoice::Executa(QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; "
                           "VORNA_FIN.PKG_TITULO_PAGAR.APAGAR_ITENS_OBS_TITULO(:SEQUENCIAL_NOTA); "
                           "VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"),
            {{"SEQUENCIAL_NOTA", ChaveDaEstrada()}});
    entry_invoice::Executa(QStringLiteral("UPDATE VORNA_VEN.RECEPCAO_PRODUTO SET DATA_FIM_PROCESSO = NULL, USUARIO_FIM_PROCESSO = NULL "
                           "WHERE NUMERO_NOTA_ENTRADA = :NOTA AND SERIE = :SERIE"),
            {{"NOTA", nota.FieldByName(u"NOTA_ENTRADA").AsFloat()}, {"SERIE", nota.FieldByName(u"SERIE").AsString()}});
    nota.FieldByName(u"SITUACAO").SetValue(QStringLiteral("A"));
    nota.FieldByName(u"DESCRICAO_SITUACAO").SetValue(QStringLiteral("Aberta"));
    for (const char16_t* campo : {u"USUARIO_BAIXA_DIVERGENCIA", u"DATA_BAIXA_DIVERGENCIA", u"JUSTIFICATIVA_BAIXA_DIVERGEN"})
        nota.FieldByName(campo).Clear();
    nota.FieldByName(u"VALOR_RESSARCIMENTO").SetValue(0);
    f.Estado.Tipo_Operacao = QStringLiteral("D");
    f.Estado.EnviaWebHooks = QStringLiteral("S");
}

} // namespace ne::entry_invoice
