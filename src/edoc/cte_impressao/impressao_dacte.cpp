#include "edoc/cte_impressao/impressao_dacte.h"

#include "core/data_module.h"
#include "core/u_vorna_desktop.h"
#include "edoc/documento_processado.h"
#include "edoc/impressao/impressao_nfe.h"
#include "edoc/log_edoc.h"
#include "edoc/situacao_nota.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/report/pdf_merge.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <stdexcept>

namespace ne::edoc::cte_impressao {
namespace {

data::Params ComId(double id)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    return p;
}

class DacteComponentes final : public IDacte {
public:
    DacteComponentes(QString impressora, FabricaComponenteCTe fabrica)
        : impressora_(std::move(impressora)), fabrica_(std::move(fabrica))
    {
    }

    void Exportar(const CTeImpressao& cte, const QString& arquivoPdf) override
    {
        const QByteArray xml = Xml(cte);
        Componente().ExportarDACTEParaPDF(xml, arquivoPdf, Marca(cte), cte.registroEpec);
    }
    void Imprimir(const CTeImpressao& cte) override
    {
        const QByteArray xml = Xml(cte);
        if (!Componente().ImprimirDACTE(xml, impressora_, Marca(cte), cte.registroEpec))
            throw std::runtime_error(
                QStringLiteral("A impressora não aceitou o DACTE do CT-e %1.").arg(cte.numero).toStdString());
    }

private:
    static QString Marca(const CTeImpressao& cte)
    {
        return cte.situacao == u"C" ? QStringLiteral("CT-e CANCELADO") : QString();
    }
    // Made at the first DACTE and kept for the rest of the run.
    cte::IComponenteCTe& Componente()
    {
        if (!componente_)
            componente_ = fabrica_();
        return *componente_;
    }
    QByteArray Xml(const CTeImpressao& cte)
    {
        if (!cte.xml.trimmed().isEmpty())
            return cte.xml;
        // Authorised while its XML could not be stored: the engine left the
        // processed file in its folder, and the CT-e keeps it now.
        const QByteArray doComponente = XmlDoComponente(cte);
        if (doComponente.trimmed().isEmpty())
            throw std::runtime_error(
                QStringLiteral("O CT-e %1 não tem o XML processado gravado.").arg(cte.numero).toStdString());
        data::Params p = ComId(cte.id);
        p.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(QString::fromUtf8(doComponente));
        GravaComCommit(QStringLiteral("Problemas ao gravar o XML do CT-e %1").arg(cte.numero),
                       QStringLiteral("UPDATE VORNA_FIS.CTE SET ARQUIVO_CTE = :XML WHERE ID_CTE = :ID"), std::move(p));
        return doComponente;
    }
    QByteArray XmlDoComponente(const CTeImpressao& cte)
    {
        if (cte.chave.isEmpty())
            return {};
        QString pasta;
        try {
            pasta = Componente().DiretorioXmlTomadorServico();
        } catch (const std::exception&) {
            return {};  // without its engine the CT-e only lacks its XML
        }
        QFile arquivo(QDir(pasta).filePath(cte.chave + QStringLiteral("-cte.xml")));
        return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
    }
    QString impressora_;
    FabricaComponenteCTe fabrica_;
    std::unique_ptr<cte::IComponenteCTe> componente_;
};

class DacteServidor final : public IDacte {
public:
    explicit DacteServidor(ClienteManager cliente) : cliente_(std::move(cliente)) {}

    void Exportar(const CTeImpressao& cte, const QString& arquivoPdf) override
    {
        const QString resposta =
            cliente_.Get(QStringLiteral("/ManagerAPIWeb/cte/imprime"),
                         {{QStringLiteral("ChaveNota"), cte.chave}, {QStringLiteral("url"), QStringLiteral("1")}});
        validaException(resposta, cliente_.Delimitador());
        impressao::GuardaPdfBaixado(cliente_.Baixa(resposta.trimmed()), arquivoPdf);
    }
    void Imprimir(const CTeImpressao& cte) override
    {
        // The server prints the DACTE on the printer it keeps for CT-e.
        ExigeImpressaoNoServidor(cliente_.Get(QStringLiteral("/ManagerAPIWeb/cte/imprime"),
                                              {{QStringLiteral("ChaveNota"), cte.chave},
                                               {QStringLiteral("Url"), QStringLiteral("2")},
                                               {QStringLiteral("Impressora"), QStringLiteral("")},
                                               {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")},
                                               {QStringLiteral("quantidade"), QStringLiteral("1")}}),
                                 cliente_.Delimitador(), cte.chave, QStringLiteral("do CT-e ") + cte.numero);
    }

private:
    ClienteManager cliente_;
};

void Falha(const CTeImpressao& cte, const std::exception& e, ui::RoadLog& log)
{
    log.Write(QStringLiteral("CT-e %1: %2").arg(cte.numero, QString::fromUtf8(e.what())), ui::LogColor::Red);
}

} // namespace

std::vector<CTeImpressao> LeCTeImpressao(const std::vector<double>& ids)
{
    data::Database& db = data::Database::ByAlias(core::AliasBanco(), QStringLiteral("DACTE"));
    std::vector<CTeImpressao> ctes;
    for (const double id : ids) {
        const std::vector<QVariant> l = db.SelectRow(
            QStringLiteral("SELECT C.NUMERO_CTE, C.ESPECIE, C.SITUACAO, C.FORMA_EMISSAO, C.CHAVE_ACESSO, C.ARQUIVO_CTE, "
                           "NVL(G.DOCUMENTO_MANUAL, 0), C.XML_EPEC FROM VORNA_FIS.CTE C LEFT JOIN VORNA_FIS.CATEGORIA_CTE G "
                           "ON G.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE WHERE C.ID_CTE = :ID"),
            ComId(id));
        if (l.empty())
            continue;
        CTeImpressao c;
        c.id = id;
        c.numero = l[0].isNull() ? QString() : QString::number(l[0].toLongLong());
        c.especie = l[1].toString().trimmed().toUpper();
        c.situacao = l[2].toString().trimmed();
        c.formaEmissao = l[3].isNull() ? 1 : l[3].toInt();
        c.chave = l[4].toString().trimmed();
        c.xml = l[5].toString().toUtf8();
        c.manual = c.especie == u"CT" || l[6].toInt() != 0;
        c.registroEpec = l[7].toString().toUtf8();
        ctes.push_back(std::move(c));
    }
    return ctes;
}

bool CTeComDacte(const CTeImpressao& cte)
{
    return cte.especie != u"CT" && (cte.situacao == u"A" || cte.situacao == u"C" || cte.formaEmissao != 1);
}

std::unique_ptr<IDacte> DacteDosComponentes(const QString& impressora, FabricaComponenteCTe componente)
{
    return std::make_unique<DacteComponentes>(impressora, std::move(componente));
}

std::unique_ptr<IDacte> DacteDoServidor(ClienteManager cliente)
{
    return std::make_unique<DacteServidor>(std::move(cliente));
}

void ImprimeDactes(const std::vector<CTeImpressao>& ctes, IDacte& dacte, ui::RoadLog& log)
{
    impressao::ResultadoImpressao r;
    for (const CTeImpressao& cte : ctes) {
        try {
            dacte.Imprimir(cte);
            ++r.impressos;
        } catch (const std::exception& e) {
            Falha(cte, e, log);
            r.falhas << cte.numero;
        }
    }
    impressao::ResumoImpressao(r, log);
}

void VisualizaDactes(const std::vector<CTeImpressao>& ctes, IDacte& dacte, ui::RoadLog& log)
{
    const QString pasta = impressao::PastaDaExecucao();
    QStringList arquivos;
    log.Write(QStringLiteral("Buscando documentos eletrônicos..."));
    for (const CTeImpressao& cte : ctes) {
        log.Write(QStringLiteral("Realizando download da CT-e ") + cte.numero + QStringLiteral(" ..."));
        const QString arquivo = QDir(pasta).filePath(cte.chave + QStringLiteral(".pdf"));
        try {
            dacte.Exportar(cte, arquivo);
            ExigePdfComConteudo(arquivo, QStringLiteral("do CT-e ") + cte.numero);
            arquivos << arquivo;
        } catch (const std::exception& e) {
            Falha(cte, e, log);
        }
    }
    if (arquivos.isEmpty())
        return;
    log.Write(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), ui::LogColor::Green);
    const QString mesclado = QDir(pasta).filePath(
        QStringLiteral("Dactes") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) +
        QStringLiteral(".pdf"));
    report::MergePdfFiles(arquivos, mesclado);
    if (!core::AbreArquivo(mesclado))
        log.Write(QStringLiteral("Não foi possível abrir o arquivo ") + mesclado, ui::LogColor::Red);
}

} // namespace ne::edoc::cte_impressao
