// "Gerar Nota Entrada" of the XML inbox: the one authorised document ticked
// is checked at SEFAZ, its complete XML fetched when missing, refused for a
// state or an event that forbids an entry or an invoice that has its key,
// and handed to the import form through the road the import registers.
// Nothing is written here but the inbox's own marks.
#include "entry_invoice/workbench/nota_entrada_novo.h"

#include "entry_invoice/workbench/importacao_xml_roads.h"
#include "entry_invoice/workbench/situacao_sefaz.h"

#include "core/data_module.h"
#include "entry_invoice/record/consulta.h"
#include "edoc/componentes_fiscais.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "platform/util/abort.h"

#include <QXmlStreamReader>

namespace ne::entry_invoice {
namespace {

// The inbox's own mark is committed by itself, but never commits work
// someone else left open.
void Marca(const QString& sql, Valores valores)
{
    data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("Gerar Nota Entrada"));
    db.InOneTransaction([&] { Executa(sql, valores); });
}

// A refusal of the hand-over: its line is written already.
struct Recusa {
    QString texto;
};

QString VersaoDeclarada(const QByteArray& xml)
{
    QString versao;
    if (xml.contains("versao=\"2.00\""))
        return QStringLiteral("2.00");
    if (xml.contains("versao=\"3.10\""))
        versao = QStringLiteral("3.10");
    if (xml.contains("versao=\"4.00\""))
        versao = QStringLiteral("4.00");
    return versao;
}

} // namespace

QString TF_Nota_Entrada_Novo::ValidaSituacaoCancelada(const QString& situacao)
{
    return situacao.toUpper() == u"CANCELADA" ? QStringLiteral("Operação não permitida, a Nota está Cancelada.")
                                               : QString();
}

QString TF_Nota_Entrada_Novo::VersaoLayoutXml(const QByteArray& xml, const QString& especie)
{
    if (especie == u"NFE")
        return VersaoDeclarada(xml);
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd() && leitor.readNext() != QXmlStreamReader::StartElement) {
    }
    if (leitor.hasError())
        throw std::runtime_error(leitor.errorString().toStdString());
    if (leitor.name() == u"GTVeProc") {
        EscreveResultado(QStringLiteral("Erro ao importar XML - Tipo GTVe!"), CorResultado::Vermelho);
        Marca(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET SITUACAO_NFE = 'GTVe', "
                               "ARQUIVO_XML_INVALIDO = 1, IGNORADO = 1 WHERE ID_MDE_CONSULTARETORNO = :ID"),
                {{"ID", Q_ImportaXML->FieldByName(u"ID_MDE_CONSULTARETORNO").AsFloat()}});
        EscreveResultado(QStringLiteral("Chave de Acesso Removida da Listagem, Clique no botão Localizar para "
                                        "atualizar!"),
                         CorResultado::Preto);
        throw Recusa{QStringLiteral("Erro ao importar XML - Tipo GTVe!")};
    }
    return leitor.attributes().value(QStringLiteral("versao")).toString();
}

QString TF_Nota_Entrada_Novo::NotaDaChaveExistente(double empresa, const QString& chave)
{
    const std::vector<QVariant> existente = PrimeiraLinha(
        QStringLiteral("SELECT NOTA_ENTRADA, TO_CHAR(DATA_ENTRADA, 'DD/MM/YYYY') FROM VORNA_MAT.NOTA_ENTRADA N "
                       "WHERE CODIGO_EMPRESA = :EMPRESA AND CHAVE_ACESSO_NFE = :CHAVE AND ") +
            kImportacaoConcluida,
        {{"EMPRESA", empresa}, {"CHAVE", chave}});
    if (existente.empty())
        return {};
    return QStringLiteral("Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema\n\n"
                          "Documento: ") +
           existente[0].toString() + QStringLiteral("\nData de Entrada: ") + existente[1].toString() +
           QStringLiteral("\nChave de Acesso: ") + chave;
}

bool TF_Nota_Entrada_Novo::GeraNotaEntradaXml(double empresa, const QString& chave, const QString& documento,
                                              const QString& especie, const QByteArray& respostaSefaz)
{
    const auto recusa = [&](const QString& linha) {
        EscreveResultado(linha, CorResultado::Vermelho);
        return false;
    };
    const QString falha = QStringLiteral(" - Chave de Acesso: ") + chave;
    const QString versaoRecusada =
        QStringLiteral("Versão de XML não suportada! Apenas permitida versão 4.00 do layout da NFe! Chave de Acesso: ") +
        chave;
    const std::vector<QVariant> estado =
        PrimeiraLinha(QStringLiteral("SELECT UF FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"),
                      {{"EMPRESA", empresa}});
    DocumentoDaCaixaEntrada entrada{.codigoEmpresa = empresa,
                                    .ufEmpresa = estado.empty() ? QString() : estado.front().toString(),
                                    .chave = chave,
                                    .especie = especie,
                                    .respostaSefaz = respostaSefaz,
                                    .nota = Nota,
                                    .empresas = Q_Empresa,
                                    .abreNotaImportada = AberturaDaNotaImportada()};
    std::unique_ptr<IFormularioImportacaoXml> formulario;
    try {
        const std::vector<QVariant> xml = PrimeiraLinha(
            QStringLiteral("SELECT ARQUIVO_XML FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE"), {{"CHAVE", chave.trimmed()}});
        if (xml.empty() || xml.front().toString().trimmed().isEmpty())
            throw Recusa{QStringLiteral("O XML do documento não está armazenado.")};
        entrada.xml = xml.front().toString().toUtf8();
        const QString versao = VersaoLayoutXml(entrada.xml, especie);
        const bool suportada = especie == u"NFE" ? versao == u"4.00" : (versao == u"4.00" || versao == u"3.00");
        if (!suportada) {
            EscreveResultado(versaoRecusada, CorResultado::Vermelho);
            throw Recusa{versaoRecusada};
        }
        formulario = core::Road<IImportacaoXmlCaixaEntrada>::Get().Cria(this, entrada);
    } catch (const Recusa& r) {
        return recusa(QStringLiteral("Erro ao importar XML: ") + r.texto + falha);
    } catch (const core::EFuncaoIndisponivel&) {
        throw;
    } catch (const std::exception& e) {
        return recusa(QStringLiteral("Erro ao importar XML: ") + QString::fromUtf8(e.what()) + falha);
    }

    // A key that already has an invoice of the company, NF-e or CT-e.
    if (const QString existente = NotaDaChaveExistente(empresa, chave); !existente.isEmpty())
        return recusa(existente);
    if (especie == u"NFE") {
        const std::vector<QVariant> fornecedor = PrimeiraLinha(
            QStringLiteral("SELECT F.CODIGO_FORNECEDOR FROM VORNA_MAT.FORNECEDOR F JOIN VORNA_VEN.ENTIDADE E "
                           "ON E.ID_ENTIDADE = F.ID_ENTIDADE WHERE E.CPF_CNPJ = :CNPJ ORDER BY F.CODIGO_FORNECEDOR"),
            {{"CNPJ", formulario->CNPJEmitente()}});
        if (fornecedor.empty())
            return recusa(QStringLiteral("Fornecedor não cadastrado! Chave de Acesso: ") + chave +
                          QStringLiteral(" - Emitente: ") +
                          EmitenteDoDocumento(formulario->CNPJEmitente(), formulario->NomeEmitente()));
        formulario->DefineFornecedor(fornecedor.front().toDouble());
    }
    Q_UNUSED(documento);
    formulario->Mostra();
    return true;
}

QString TF_Nota_Entrada_Novo::ChaveAutorizadaMarcada()
{
    QString chave;
    for (const Marcado& m : Marcados())
        if (m.situacao == u"AUTORIZADA")
            chave = m.chave;
    return chave;
}

SituacaoNaSefaz TF_Nota_Entrada_Novo::ConsultaSituacaoNaSefaz(const QString& especie, double empresa,
                                                             const QString& chave, QByteArray& resposta)
{
    ui::WaitCursor espera;
    if (especie == u"NFE") {
        std::unique_ptr<net::SefazClient> componente = edoc::CriaComponenteNFe(empresa);
        const QString codigoUf = edoc::RetornaCodigoOrgaoSefaz(componente->UF());
        EscreveResultado(QStringLiteral("Consultando situação da NFe na Sefaz."), CorResultado::Preto);
        resposta = componente->ConsultarDistribuicaoDFeChave(codigoUf, componente->CNPJ(), chave);
    } else {
        std::unique_ptr<net::SefazClient> componente = edoc::CriaComponenteCTe(empresa, 0);
        EscreveResultado(QStringLiteral("Consultando situação do CTe na Sefaz."), CorResultado::Preto);
        resposta = componente->ConsultarSituacaoCTe(chave);
    }
    return LeSituacaoNaSefaz(resposta);
}

bool TF_Nota_Entrada_Novo::RecusaSituacaoNaSefaz(SituacaoNaSefaz situacao, const QString& especie,
                                                 const QString& chave, double idRetorno)
{
    if (situacao == SituacaoNaSefaz::Ilegivel) {
        EscreveResultado(QStringLiteral("Não foi possível confirmar a situação na SEFAZ. Chave de acesso: ") + chave,
                         CorResultado::Vermelho);
        return true;
    }
    if (situacao == SituacaoNaSefaz::Cancelada) {
        Marca(QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET SITUACAO_NFE = 'CANCELADA' "
                               "WHERE ID_MDE_CONSULTARETORNO = :ID"),
                {{"ID", idRetorno}});
        EscreveResultado((especie == u"CTE" ? QStringLiteral("Esse CTe foi cancelado na SEFAZ! Chave de acesso: ")
                                            : QStringLiteral("Essa NFe foi cancelada na SEFAZ! Chave de acesso: ")) +
                             chave,
                         CorResultado::Vermelho);
        return true;
    }
    return false;
}

bool TF_Nota_Entrada_Novo::BaixaXmlPendente(const QString& chave, const QString& especie, const QString& temXml,
                                            double idRetorno)
{
    const std::vector<QVariant> arquivo = PrimeiraLinha(
        QStringLiteral("SELECT CASE WHEN LENGTH(TRIM(ARQUIVO_XML)) > 0 THEN 'S' ELSE 'N' END "
                       "FROM VORNA_FIS.MDE_XMLNFE WHERE CHAVE = :CHAVE"),
        {{"CHAVE", chave}});
    if (temXml == u"Não" || arquivo.empty() || arquivo.front().toString() == u"N") {
        EscreveResultado(QStringLiteral("Buscando xml pendente de importação."), CorResultado::Preto);
        return CaixaDaEmpresa().ForcaDownload(idRetorno, chave, especie,
                                              Q_ImportaXML->FieldByName(u"NSU").AsString()) ==
               CaixaEntrada::Download::Armazenado;
    }
    return true;
}

bool TF_Nota_Entrada_Novo::RecusaCanceladaNaCaixa(const QString& chave)
{
    const QString cancelada = ValidaSituacaoCancelada(Q_ImportaXML->FieldByName(u"SITUACAO_NFE").AsString());
    if (cancelada.isEmpty())
        return false;
    EscreveResultado(cancelada + QStringLiteral(" Chave de acesso: ") + chave, CorResultado::Vermelho);
    return true;
}

bool TF_Nota_Entrada_Novo::RecusaEventoDoManifesto(const QString& evento, const QString& chave)
{
    if (!QStringList{"3", "4", "DO", "OR", "X"}.contains(evento))
        return false;
    EscreveResultado(QStringLiteral("Não é permitido gerar entrada quando o evento do Manifesto é "
                                    "\"Desconhecimento da Operação\", \"Operação não realizada\" ou "
                                    "\"Desacordo(CTe)\"! Chave de acesso: ") +
                         chave,
                     CorResultado::Vermelho);
    return true;
}

void TF_Nota_Entrada_Novo::b_importa_notaClick()
{
    const int autorizadas = QtdeSelecionadasAutorizadas();
    if (autorizadas == 0) {
        EscreveNenhumaMarcada(QStringLiteral("gerar a entrada"), true);
        return;
    }
    const QString varias = QStringLiteral("Não é permitido selecionar mais que 1 nota simultaneamente!");
    if (autorizadas > 1) {
        EscreveResultado(varias, CorResultado::Vermelho);
        ui::InteractivePrompts().Ask({.text = varias, .icon = ui::mtWarning, .buttons = ui::mbOK});
        return;
    }
    ExigeEmpresaSelecionada();
    redtResultado->Clear();
    const QString chave = ChaveAutorizadaMarcada();
    data::Query& q = *Q_ImportaXML;
    q.Locate(QStringLiteral("CHAVE"), chave);
    vAborta = false;
    const QString especie = q.FieldByName(u"TIPO_CONSULTA").AsString().toUpper();
    const QString temXml = q.FieldByName(u"XML").AsString();
    const QString evento = q.FieldByName(u"EVENTO").AsString();
    const QString documento = q.FieldByName(u"NNF").AsString();
    const double idRetorno = q.FieldByName(u"ID_MDE_CONSULTARETORNO").AsFloat();
    const double empresa = EmpresaSelecionada();

    QByteArray resposta;
    const SituacaoNaSefaz situacao = ConsultaSituacaoNaSefaz(especie, empresa, chave, resposta);
    vAborta = RecusaSituacaoNaSefaz(situacao, especie, chave, idRetorno);
    if (!vAborta)
        vAborta = !BaixaXmlPendente(chave, especie, temXml, idRetorno);
    if (!vAborta)
        vAborta = RecusaCanceladaNaCaixa(chave);
    if (!vAborta)
        vAborta = RecusaEventoDoManifesto(evento, chave);
    if (!vAborta) {
        if (!GeraNotaEntradaXml(empresa, chave, documento, especie, resposta))
            return;
        vAborta = false;
    }
    vLimpaMemo = !vAborta;
    struct Restaura {
        bool& limpa;
        ~Restaura() { limpa = true; }
    } restaura{vLimpaMemo};
    btnLocalizaClick();
}

} // namespace ne::entry_invoice
