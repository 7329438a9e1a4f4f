#include "edoc/retornos_sefaz.h"

#include "platform/net/net_error.h"
#include "platform/net/xml_nodes.h"

#include <QRegularExpression>

#include <pugixml.hpp>

#include <cstring>
#include <functional>

namespace ne::edoc {
namespace {

using core::TRetornoManager;
using net::xml::Child;
using net::xml::LocalName;
using net::xml::Named;

QString Valor(const pugi::xml_node& node)
{
    return net::xml::Text(node);
}

QString DataHora(const pugi::xml_node& node)
{
    return ConverteDataHoraSefaz(Valor(node));
}

pugi::xml_node PrimeiroFilho(const pugi::xml_node& node)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            return child;
    return {};
}

// The element children of a node, in document order.
void ParaCadaFilho(const pugi::xml_node& node, const std::function<void(const pugi::xml_node&)>& faz)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            faz(child);
}

std::shared_ptr<QStringList> Linhas(const QString& resposta)
{
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    return std::make_shared<QStringList>(resposta.split(quebra));
}

// The answer's root element; null when the text holds no element. A text
// that is not XML throws. In a SOAP envelope, the answer element inside the
// body (the service's "...Result" wrappers skipped).
class Resposta {
public:
    explicit Resposta(const QString& texto)
    {
        const QByteArray utf8 = texto.toUtf8();
        // No DTD is read and no external entity expanded.
        const pugi::xml_parse_result lido =
            doc_.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default & ~pugi::parse_doctype);
        if (lido.status == pugi::status_no_document_element)
            return;
        if (!lido)
            throw net::ENetError(net::ENetError::Kind::Answer,
                                 QStringLiteral("A resposta da SEFAZ não é um XML válido: %1")
                                     .arg(QString::fromLatin1(lido.description())));
        root_ = doc_.document_element();
        if (Named(root_, "Envelope")) {
            pugi::xml_node node = PrimeiroFilho(Child(root_, "Body"));
            while (node && std::strncmp(LocalName(node), "ret", 3) != 0 && PrimeiroFilho(node))
                node = PrimeiroFilho(node);
            root_ = node;
        }
    }
    pugi::xml_node Root() const { return root_; }

private:
    pugi::xml_document doc_;
    pugi::xml_node root_;
};

TRetornoManager Novo(const QString& resposta)
{
    TRetornoManager r;
    r.XML = Linhas(resposta);
    return r;
}

// A status query's cancellation events: for each `retEvento` (CT-e:
// `retEventoCTe`, MDF-e: `retEventoMDFe`) whose infEvento holds the event
// type, the key, protocol and date of that infEvento.
void LeEventoProcessado(const pugi::xml_node& proc, const char* retorno, const char* chave, TRetornoManager& r)
{
    ParaCadaFilho(proc, [&](const pugi::xml_node& ret) {
        if (!Named(ret, retorno))
            return;
        const pugi::xml_node info = PrimeiroFilho(ret);
        const QString tipo = Valor(Child(info, "tpEvento"));
        const bool cancelamento = tipo == u"110111";
        const bool encerramento = tipo == u"110112" && std::strcmp(retorno, "retEventoMDFe") == 0;
        if (!cancelamento && !encerramento)
            return;
        ParaCadaFilho(info, [&](const pugi::xml_node& n) {
            if (Named(n, chave))
                r.chaveAcesso = Valor(n);
            else if (Named(n, "nProt"))
                (cancelamento ? r.protocoloCancelamento : r.protocoloEncerramento) = Valor(n);
            else if (Named(n, "dhRegEvento"))
                (cancelamento ? r.dataCancelamento : r.dataEncerramento) = DataHora(n);
        });
    });
}

} // namespace

TRetornoManager LerRetornoStatusServico(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& n) {
        if (Named(n, "xMotivo"))
            r.descricaoRetorno = Valor(n);
        else if (Named(n, "cStat"))
            r.situacao = Valor(n);
    });
    return r;
}

TRetornoManager LerRetornoEnvioLote(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    const pugi::xml_node root = xml.Root();
    if (!root)
        return r;
    const pugi::xml_node cStat = Child(root, "cStat");
    const pugi::xml_node xMotivo = Child(root, "xMotivo");
    if (!cStat || !xMotivo)
        throw net::ENetError(net::ENetError::Kind::Answer,
                             QStringLiteral("A resposta do envio do lote não traz cStat e xMotivo."));
    ParaCadaFilho(root, [&](const pugi::xml_node& filho) {
        // The batch's own status first; a protocol read below overwrites it.
        r.situacao = Valor(cStat);
        r.descricaoSituacao = Valor(xMotivo);
        if (Named(filho, "infRec")) {
            r.recibo = Valor(Child(filho, "nRec"));
        } else if (Named(filho, "protMDFe") || Named(filho, "protCTe")) {
            ParaCadaFilho(PrimeiroFilho(filho), [&](const pugi::xml_node& n) {
                if (Named(n, "chMDFe") || Named(n, "chCTe"))
                    r.chaveAcesso = Valor(n);
                else if (Named(n, "nProt"))
                    r.protocolo = Valor(n);
                else if (Named(n, "dhRecbto"))
                    r.dataAutorizacao = DataHora(n);
            });
        } else if (Named(filho, "protNFe")) {
            ParaCadaFilho(PrimeiroFilho(filho), [&](const pugi::xml_node& n) {
                if (Named(n, "chNFe"))
                    r.chaveAcesso = Valor(n);
                else if (Named(n, "nProt"))
                    r.protocolo = Valor(n);
                else if (Named(n, "dhRecbto"))
                    r.dataAutorizacao = DataHora(n);
                else if (Named(n, "nRec"))
                    r.recibo = Valor(n);
                else if (Named(n, "xMotivo"))
                    r.descricaoSituacao = Valor(n);
                else if (Named(n, "cStat"))
                    r.situacao = Valor(n);
            });
            // A synchronous send has no receipt: its protocol stands for it.
            if (!r.protocolo.isEmpty() && !r.dataAutorizacao.isEmpty() && r.recibo.isEmpty())
                r.recibo = r.protocolo;
        }
    });
    return r;
}

TRetornoManager LerRetornoEventoCTe(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    const pugi::xml_node root = xml.Root();
    const bool doCTe = Named(root, "retEventoCTe");
    ParaCadaFilho(root, [&](const pugi::xml_node& filho) {
        if (doCTe && Named(filho, "infEvento")) {
            ParaCadaFilho(filho, [&](const pugi::xml_node& n) {
                if (Named(n, "chCTe"))
                    r.chaveAcesso = Valor(n);
                else if (Named(n, "nProt"))
                    r.protocolo = Valor(n);
                else if (Named(n, "dhRegEvento"))
                    r.dataAutorizacao = DataHora(n);
                else if (Named(n, "cStat"))
                    r.situacao = Valor(n);
                else if (Named(n, "xMotivo"))
                    r.descricaoSituacao = Valor(n);
            });
        } else if (Named(filho, "retEnvEvento")) {
            ParaCadaFilho(filho, [&](const pugi::xml_node& ret) {
                if (!Named(ret, "retEvento"))
                    return;
                ParaCadaFilho(ret, [&](const pugi::xml_node& info) {
                    if (!Named(info, "infEvento"))
                        return;
                    ParaCadaFilho(info, [&](const pugi::xml_node& n) {
                        if (Named(n, "xMotivo"))
                            r.descricaoRetorno = Valor(n);
                        else if (Named(n, "cStat"))
                            r.situacao = Valor(n);
                        else if (Named(n, "dhRegEvento"))
                            r.dataAutorizacao = DataHora(n);
                        else if (Named(n, "nProt"))
                            r.protocolo = Valor(n);
                    });
                });
            });
        }
    });
    return r;
}

TRetornoManager LerRetornoConsultaSituacao(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    QString status;
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (Named(filho, "cStat")) {
            r.situacao = status = Valor(filho);
        } else if (Named(filho, "xMotivo")) {
            r.descricaoSituacao = Valor(filho);
        } else if (Named(filho, "chNFe")) {
            r.chaveAcesso = Valor(filho);
        } else if (Named(filho, "nProt")) {
            r.protocolo = Valor(filho);
        } else if (Named(filho, "dhRecbto")) {
            r.dataAutorizacao = DataHora(filho);
        } else if (Named(filho, "protNFe")) {
            // A cancelled note's authorisation is not its state any more.
            if (status == u"101" || status == u"151" || status == u"155")
                return;
            ParaCadaFilho(PrimeiroFilho(filho), [&](const pugi::xml_node& n) {
                if (Named(n, "chNFe"))
                    r.chaveAcesso = Valor(n);
                else if (Named(n, "nProt"))
                    r.protocolo = Valor(n);
                else if (Named(n, "dhRecbto"))
                    r.dataAutorizacao = DataHora(n);
                else if (Named(n, "cStat"))
                    r.situacao = Valor(n);
                else if (Named(n, "xMotivo"))
                    r.descricaoSituacao = Valor(n);
            });
        } else if (Named(filho, "retCancNFe")) {
            ParaCadaFilho(PrimeiroFilho(filho), [&](const pugi::xml_node& n) {
                if (Named(n, "chNFe"))
                    r.chaveAcesso = Valor(n);
                else if (Named(n, "nProt"))
                    r.protocoloCancelamento = Valor(n);
                else if (Named(n, "dhRecbto"))
                    r.dataCancelamento = DataHora(n);
            });
        } else if (Named(filho, "protMDFe") || Named(filho, "protCTe")) {
            const char* chave = Named(filho, "protMDFe") ? "chMDFe" : "chCTe";
            ParaCadaFilho(PrimeiroFilho(filho), [&](const pugi::xml_node& n) {
                if (Named(n, chave))
                    r.chaveAcesso = Valor(n);
                else if (Named(n, "nProt"))
                    r.protocolo = Valor(n);
                else if (Named(n, "dhRecbto"))
                    r.dataAutorizacao = DataHora(n);
            });
        } else if (Named(filho, "procEventoNFe")) {
            LeEventoProcessado(filho, "retEvento", "chNFe", r);
        } else if (Named(filho, "procEventoCTe")) {
            LeEventoProcessado(filho, "retEventoCTe", "chCTe", r);
        } else if (Named(filho, "procEventoMDFe")) {
            LeEventoProcessado(filho, "retEventoMDFe", "chMDFe", r);
        } else if (Named(filho, "retEnvEvento")) {
            ParaCadaFilho(filho, [&](const pugi::xml_node& ret) {
                if (!Named(ret, "retEvento"))
                    return;
                ParaCadaFilho(PrimeiroFilho(ret), [&](const pugi::xml_node& n) {
                    if (Named(n, "cStat"))
                        r.situacao = Valor(n);
                    else if (Named(n, "xMotivo"))
                        r.descricaoSituacao = Valor(n);
                    else if (Named(n, "chNFe"))
                        r.chaveAcesso = Valor(n);
                    else if (Named(n, "nProt"))
                        r.protocoloCancelamento = Valor(n);
                    else if (Named(n, "dhRegEvento"))
                        r.dataCancelamento = DataHora(n);
                });
            });
        }
    });
    return r;
}

core::TRetornoRecibo LerRetornoConsultaRecibo(const QString& resposta, int quantidadeNotas)
{
    const Resposta xml(resposta);
    core::TRetornoRecibo recibo;
    recibo.protNFe.resize(size_t(std::max(0, quantidadeNotas)));
    const std::shared_ptr<QStringList> linhas = Linhas(resposta);
    size_t proxima = 0;
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (Named(filho, "nRec")) {
            recibo.nRec = Valor(filho);
        } else if (Named(filho, "cStat")) {
            recibo.cStat = Valor(filho);
        } else if (Named(filho, "dhRecbto")) {
            recibo.dhRecbto = DataHora(filho);
        } else if (Named(filho, "xMotivo")) {
            recibo.xMotivo = Valor(filho);
        } else if (Named(filho, "protNFe")) {
            // More protocols than notes sent: the extra ones are no note's.
            if (proxima >= recibo.protNFe.size())
                return;
            TRetornoManager& nota = recibo.protNFe[proxima++];
            ParaCadaFilho(PrimeiroFilho(filho), [&](const pugi::xml_node& n) {
                if (Named(n, "chNFe"))
                    nota.chaveAcesso = Valor(n);
                else if (Named(n, "cStat"))
                    nota.situacao = Valor(n);
                else if (Named(n, "nProt"))
                    nota.protocolo = Valor(n);
                else if (Named(n, "dhRecbto"))
                    nota.dataAutorizacao = DataHora(n);
                else if (Named(n, "xMotivo"))
                    nota.descricaoSituacao = Valor(n);
            });
            nota.XML = linhas;
        }
    });
    return recibo;
}

TRetornoManager LerRetornoEvento(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (Named(filho, "retEnvEvento")) {
            ParaCadaFilho(filho, [&](const pugi::xml_node& ret) {
                if (!Named(ret, "retEvento"))
                    return;
                ParaCadaFilho(PrimeiroFilho(ret), [&](const pugi::xml_node& n) {
                    if (Named(n, "chNFe"))
                        r.chaveAcesso = Valor(n);
                    else if (Named(n, "cStat"))
                        r.codigoRetorno = Valor(n);
                    else if (Named(n, "nProt"))
                        r.protocoloCancelamento = Valor(n);
                    else if (Named(n, "dhRegEvento"))
                        r.dataCancelamento = DataHora(n);
                    else if (Named(n, "xMotivo"))
                        r.descricaoRetorno = Valor(n);
                    else if (Named(n, "xEvento"))
                        r.descricaoRetorno += QStringLiteral(". ") + Valor(n);
                });
            });
        } else if (Named(filho, "infEvento")) {
            ParaCadaFilho(filho, [&](const pugi::xml_node& n) {
                if (Named(n, "chCTe") || Named(n, "chMDFe"))
                    r.chaveAcesso = Valor(n);
                else if (Named(n, "nProt"))
                    r.protocoloCancelamento = Valor(n);
                else if (Named(n, "cStat"))
                    r.situacao = Valor(n);
                else if (Named(n, "dhRegEvento"))
                    r.dataCancelamento = DataHora(n);
                else if (Named(n, "xMotivo"))
                    r.descricaoSituacao = Valor(n);
            });
        } else if (Named(filho, "retEvento")) {
            ParaCadaFilho(PrimeiroFilho(filho), [&](const pugi::xml_node& n) {
                if (Named(n, "chNFe"))
                    r.chaveAcesso = Valor(n);
                else if (Named(n, "cStat"))
                    r.situacao = Valor(n);
                else if (Named(n, "nProt"))
                    r.protocoloCancelamento = Valor(n);
                else if (Named(n, "dhRegEvento"))
                    r.dataCancelamento = DataHora(n);
                else if (Named(n, "xMotivo"))
                    r.descricaoSituacao = Valor(n);
                else if (Named(n, "xEvento"))
                    r.descricaoRetorno = r.descricaoSituacao + QStringLiteral(". ") + Valor(n);
            });
            if (!r.descricaoSituacao.trimmed().isEmpty() && r.descricaoRetorno.trimmed().isEmpty())
                r.descricaoRetorno = r.descricaoSituacao;
        }
    });
    return r;
}

TRetornoManager LerRetornoInutilizacao(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (!Named(filho, "infInut"))
            return;
        ParaCadaFilho(filho, [&](const pugi::xml_node& n) {
            if (Named(n, "cStat"))
                r.codigoRetorno = Valor(n);
            else if (Named(n, "dhRecbto"))
                r.dataAutorizacao = DataHora(n);
            else if (Named(n, "xMotivo"))
                r.descricaoRetorno = Valor(n);
            else if (Named(n, "nProt"))
                r.protocolo = Valor(n);
        });
    });
    return r;
}

QString LerDocZipDistribuicao(const QString& resposta)
{
    const Resposta xml(resposta);
    QString doc;
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (!Named(filho, "loteDistDFeInt"))
            return;
        const pugi::xml_node primeiro = PrimeiroFilho(filho);
        if (primeiro && Named(primeiro, "docZip"))
            doc = Valor(primeiro);
    });
    return doc;
}

TRetornoManager LerRetornoResumoNFe(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (Named(filho, "cStat") || Named(filho, "cSitNFe")) {
            r.situacao = Valor(filho);
        } else if (Named(filho, "xMotivo")) {
            r.descricaoSituacao = Valor(filho);
        } else if (Named(filho, "protNFe")) {
            ParaCadaFilho(PrimeiroFilho(filho), [&](const pugi::xml_node& n) {
                if (Named(n, "cStat"))
                    r.situacao = Valor(n);
                else if (Named(n, "xMotivo"))
                    r.descricaoSituacao = Valor(n);
                else if (Named(n, "chNFe"))
                    r.chaveAcesso = Valor(n);
                else if (Named(n, "nProt"))
                    r.protocolo = Valor(n);
                else if (Named(n, "dhRecbto"))
                    r.dataAutorizacao = DataHora(n);
            });
        } else if (Named(filho, "resNFe")) {
            ParaCadaFilho(filho, [&](const pugi::xml_node& n) {
                if (Named(n, "cSitNFe"))
                    r.situacao = Valor(n);
                else if (Named(n, "chNFe"))
                    r.chaveAcesso = Valor(n);
                else if (Named(n, "nProt"))
                    r.protocolo = Valor(n);
                else if (Named(n, "dhRecbto"))
                    r.dataAutorizacao = DataHora(n);
            });
        }
    });
    return r;
}

QString SituacaoPorCodigoRetorno(int codigo)
{
    switch (codigo) {
    case 1:
    case 100:
    case 138:
    case 150:
        return QStringLiteral("A");
    case 3:
    case 101:
    case 135:
    case 151:
    case 155:
        return QStringLiteral("C");
    case 103:
    case 104:
    case 105:
    case 204:
    case 501:
        return QStringLiteral("P");
    case 110:
        return QStringLiteral("G");
    case 132:
        return QStringLiteral("E");
    case 656:
        return QStringLiteral("X");
    default:
        return QStringLiteral("D");
    }
}

QString ConverteDataHoraSefaz(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return {};
    const QString data = texto.left(19);
    return data.mid(8, 2) + u'/' + data.mid(5, 2) + u'/' + data.left(4) + u' ' + data.mid(11, 8);
}

QString FormataDataHoraSefaz(const QString& sufixo, const QDateTime& momento)
{
    return momento.toString(QStringLiteral("yyyy-MM-dd")) + u'T' + momento.toString(QStringLiteral("HH:mm:ss")) +
           sufixo;
}

QString ExtraiTextoEntre(const QString& texto, const QString& abertura, const QString& fechamento)
{
    const qsizetype inicio = texto.indexOf(abertura);
    if (inicio < 0)
        return {};
    const qsizetype de = inicio + abertura.size() + 1;
    const qsizetype ate = texto.indexOf(fechamento, de);
    return ate < de ? QString() : texto.mid(de, ate - de);
}

} // namespace ne::edoc
