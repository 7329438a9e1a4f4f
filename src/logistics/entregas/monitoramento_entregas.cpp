/*
 * Registers a delivery trip with a SOAP monitoring service or cancels it there, and records the
 * outcome on the load list's row in ROMANEIO. Both operations first read the company's settings
 * and return early when monitoring is off or a setting is missing. They then call the service,
 * build an XML copy of the answer and put its id and text into the result. Exceptions from that
 * stage become the result's message, while one thrown when reading the settings reaches the
 * caller. The XML copies are built apart from the call itself, for storage and display.
 */
#include "logistics/entregas/monitoramento_entregas.h"

#include "logistics/entregas/viagem_romaneio.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/controls.h"
#include "platform/util/format.h"

#include <QDateTime>

#include <pugixml.hpp>

#include <exception>

namespace ne::logistics::entregas {

using net::soap::Kind;
using net::soap::Member;
using net::soap::Object;

namespace {

// Namespace of SOAP 1.1; version 1.2 uses a different one.
const char* const kEnvelopeSoap = "http://schemas.xmlsoap.org/soap/envelope/";

// One company's settings. The default state, switched off, also stands for a company that has no
// row.
struct ParametrosEntregas {
    bool ligado = false;
    QString url, usuario, senha, codigoCancelamento;
};

ParametrosEntregas LeParametros(data::Database& db, double empresa)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("codigo_empresa")).SetValue(empresa);
    const std::vector<QVariant> l = db.SelectRow(
        QStringLiteral("SELECT UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO, WEB_SERVICE_URL, WEB_SERVICE_USUARIO, "
                       "WEB_SERVICE_SENHA, CODIGO_CANCELAMENTO, WEB_SERVICE_HOST, CAMINHO_EXPORTACAO_XML, "
                       "TIPO_MONITORAMENTO FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa"),
        p);
    ParametrosEntregas r;
    if (l.empty())
        return r;
    // The indexes follow the column order of the SELECT above, so the two must change together.
    // Monitoring is on only when the flag is 1 and the layout is exactly "R"; a null flag means
    // off.
    r.ligado = !l[0].isNull() && l[0].toInt() == 1 && l[1].toString() == u"R";
    r.url = l[2].toString();
    r.usuario = l[3].toString();
    r.senha = l[4].toString();
    r.codigoCancelamento = l[5].toString();
    return r;
}

// The settings' own message when one is missing; empty when all are there.
QString FaltaParametro(const ParametrosEntregas& p)
{
    if (p.url.trimmed().isEmpty())
        return QStringLiteral("URL do webservice não está parametrizado!");
    if (p.usuario.trimmed().isEmpty())
        return QStringLiteral("O Usuário do webservice não está parametrizado!");
    // Unlike the URL and the user, the password is not trimmed: one made of blanks counts as
    // given.
    if (p.senha.isEmpty())
        return QStringLiteral("A Senha do webservice não está parametrizado!");
    return {};
}

// Whether the company monitors its deliveries with every setting given; a
// missing one becomes the result's message.
template <typename Resultado>
bool Pronto(const ParametrosEntregas& p, Resultado& r)
{
    // Switched off returns false without setting a message, which lets the caller tell it from a
    // missing setting.
    if (!p.ligado)
        return false;
    r.mensagem = FaltaParametro(p);
    return r.mensagem.isEmpty();
}

QString Falha(const std::exception& erro)
{
    return QStringLiteral("Falha no envio do XML. Erro: ") + QString::fromUtf8(erro.what());
}

// The name becomes an element name in the XML copy, so it must stay a valid XML name.
QString NomeServico(TServico servico)
{
    return servico == TServico::ImportarViagem ? QStringLiteral("ImportarViagem") : QStringLiteral("CancelarViagem");
}

// Built once, on first use, with the point set explicitly so that decimals in the copy do not
// depend on the default separator.
const TFormatSettings& PontoNaCopia()
{
    static const TFormatSettings s = [] {
        TFormatSettings f;
        f.DecimalSeparator = u'.';
        return f;
    }();
    return s;
}

// A member's text in the stored copy; empty for what holds no value.
QString TextoCopia(const Object& objeto, const Member& m)
{
    // An omitted member and a nil one both give empty text, so the copy does not tell them apart.
    if (!objeto.Specified(m.name) || objeto.IsNil(m.name))
        return {};
    const QVariant v = objeto.Value(m.name);
    switch (m.kind) {
    case Kind::Integer:
        return QString::number(v.toLongLong());
    case Kind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::DateTime: {
        // The value is read as ISO text and shown on the local clock, without offset or
        // milliseconds: 11:30:00Z becomes 08:30:00 where local time is three hours behind UTC.
        QDateTime instante = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!instante.isValid())
            return {};
        return instante.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case Kind::Decimal: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? FloatToStr(d, PontoNaCopia()) : QString();
    }
    case Kind::Text:
    case Kind::Object:
        break;
    }
    return v.toString();
}

// Adds the object as one element under pai, with its members in the order the type declares them.
// A list member becomes an element holding one child per item, written by recursion; other members
// hold plain text.
void SerializarObjetoXML(pugi::xml_node pai, const Object& objeto, TServico servico, bool resposta)
{
    // Only the root of an answer is named after the operation, as ImportarViagemResponse. List
    // items are passed resposta = false and so take the name of their own type.
    const QByteArray nome = resposta ? (NomeServico(servico) + QStringLiteral("Response")).toUtf8() : objeto.type().name;
    pugi::xml_node no = pai.append_child(nome.constData());
    for (const Member& m : objeto.type().members) {
        pugi::xml_node el = no.append_child(m.name.constData());
        try {
            if (m.list) {
                for (const Object& item : objeto.Items(m.name))
                    SerializarObjetoXML(el, item, servico, false);
            } else if (m.kind != Kind::Object) {
                const QByteArray texto = TextoCopia(objeto, m).toUtf8();
                // Text is set only when there is some, so a member without a value still appears,
                // as an empty element.
                if (!texto.isEmpty())
                    el.text().set(texto.constData());
            }
        } catch (const std::exception&) {
            // A member that cannot be written stays an empty element.
        }
    }
}

// pugixml may deliver the document in several pieces; they are appended in the order they arrive.
struct SaidaTexto : pugi::xml_writer {
    QByteArray texto;
    void write(const void* dados, size_t tamanho) override
    {
        texto.append(static_cast<const char*>(dados), qsizetype(tamanho));
    }
};

// Holds the row key that both updates use in their WHERE; a caller adds its other parameters to
// the returned set.
data::Params ParametrosRomaneio(double romaneio)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("sequencial_romaneio")).SetValue(romaneio);
    return p;
}

// Stores both XML copies and the state of the send. A positive protocol means accepted: status 'A'
// with the database's time and user. Otherwise the status is 'P' and date, user and protocol are
// set to NULL, so a refused resend keeps nothing of an earlier acceptance. The protocol parameter
// is created only for the statement that uses it.
void GravarEnvioMonitoramento(data::Database& db, const QString& envio, const QString& retorno, int protocolo,
                              double romaneio)
{
    data::Params p = ParametrosRomaneio(romaneio);
    p.CreateParam(data::ftMemo, QStringLiteral("envio")).SetValue(envio);
    p.CreateParam(data::ftMemo, QStringLiteral("retorno")).SetValue(retorno);
    if (protocolo > 0) {
        p.CreateParam(data::ftFloat, QStringLiteral("protocolo")).SetValue(protocolo);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET XML_ENVIO_MONITORAMENTO = :envio, "
                                  "XML_RETORNO_MONITORAMENTO = :retorno, STATUS_MONITORAMENTO = 'A', "
                                  "DATA_ENVIO_MONITORAMENTO = SYSDATE, USUARIO_ENVIO_MONITORAMENTO = USER, "
                                  "PROTOCOLO_ENVIO_MONI = :protocolo WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
                   p);
    } else {
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET XML_ENVIO_MONITORAMENTO = :envio, "
                                  "XML_RETORNO_MONITORAMENTO = :retorno, STATUS_MONITORAMENTO = 'P', "
                                  "DATA_ENVIO_MONITORAMENTO = NULL, USUARIO_ENVIO_MONITORAMENTO = NULL, "
                                  "PROTOCOLO_ENVIO_MONI = NULL WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
                   p);
    }
}

// Changes only the status and the cancellation columns, so the copies, date and protocol of the
// send remain on the row.
void GravarCancelamentoMonitoramento(data::Database& db, double romaneio)
{
    data::Params p = ParametrosRomaneio(romaneio);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'C', DATA_CANCELAMENTO_MONI = SYSDATE, "
                              "USUARIO_CANCELAMENTO_MONI = USER WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
               p);
}

// Id 52 with the text "Recebida" gives "52 - Recebida". The id is shown whatever its value,
// including one that marks a refusal.
QString Resumo(const Object& resposta)
{
    return QString::number(resposta.Value("Id").toLongLong()) + QStringLiteral(" - ") + resposta.Text("Mensagem");
}

} // namespace

// Builds the envelope from the outside in: declaration, Envelope, Body, the operation, then the
// object. A request has Login and an empty Senha before the object; an answer has neither, so its
// callers pass an empty login.
QString MontarEnvelopeXML(const Object& objeto, const QString& login, TServico servico, bool resposta,
                          const QString& espacoNomes)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node env = doc.append_child("soap:Envelope");
    env.append_attribute("xmlns:soap") = kEnvelopeSoap;
    env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    pugi::xml_node corpo = env.append_child("soap:Body");
    const QByteArray operacao = (NomeServico(servico) + (resposta ? QStringLiteral("Response") : QString())).toUtf8();
    pugi::xml_node op = corpo.append_child(operacao.constData());
    // The converted bytes live only until the end of the statement, which is enough because
    // pugixml copies attribute values.
    op.append_attribute("xmlns") = espacoNomes.toUtf8().constData();
    if (!resposta) {
        op.append_child("Login").text().set(login.toUtf8().constData());
        // The copy never holds the password.
        op.append_child("Senha");
    }
    SerializarObjetoXML(op, objeto, servico, resposta);
    SaidaTexto saida;
    // Raw format adds no indentation or line breaks, and the UTF-8 output matches both the
    // declaration and the conversion below.
    doc.save(saida, "", pugi::format_raw, pugi::encoding_utf8);
    return QString::fromUtf8(saida.texto);
}

// Sends the trip built from the load list. The request copy is made before the call, so it is in
// the result even when the call fails. The row is updated only after an answer arrived, accepted
// or refused; an exception before that leaves the row as it was.
EnvioMonitoramento EnviarMonitoramentoViagem(data::Database& db, double empresa, double romaneio,
                                             bool atualizaRomaneio, const sivira::ConfiguracaoSivira& configuracao)
{
    EnvioMonitoramento r;
    const ParametrosEntregas p = LeParametros(db, empresa);
    if (!Pronto(p, r))
        return r;
    try {
        const QUrl endereco(p.url.trimmed());
        auto servico = sivira::GetSiviraFullWebServiceSoap(configuracao, endereco);
        const sivira::ContratoSivira& contrato = servico->Contrato();
        Object viagem = contrato.Novo(contrato.Viagem());
        CarregarViagemRomaneio(db, contrato, viagem, romaneio);
        r.xmlEnvio = MontarEnvelopeXML(viagem, p.usuario, TServico::ImportarViagem, false, p.url);
        const Object resposta = servico->ImportarViagem(p.usuario, p.senha, viagem);
        r.xmlRetorno = MontarEnvelopeXML(resposta, QString(), TServico::ImportarViagem, true, p.url);
        // This value decides which update is run: above zero marks the row accepted, zero or less
        // marks it pending.
        r.protocolo = int(resposta.Value("Id").toLongLong());
        r.mensagem = Resumo(resposta);
        if (atualizaRomaneio)
            GravarEnvioMonitoramento(db, r.xmlEnvio, r.xmlRetorno, r.protocolo, romaneio);
    } catch (const std::exception& erro) {
        r.mensagem = Falha(erro);
    }
    return r;
}

// Cancels a trip at the service and, when asked, marks the load list's row. With atualizaRomaneio
// the identifier must be the load list's number, because it becomes the row key; without it the
// identifier is only passed on to the service and the key stays an unused 0. The answer's copy
// goes into the result but is not stored in the database.
CancelamentoMonitoramento CancelarMonitoramentoViagem(data::Database& db, int idViagem, const QString& identificador,
                                                      const QString& cnpj, double empresa, bool atualizaRomaneio,
                                                      const sivira::ConfiguracaoSivira& configuracao)
{
    CancelamentoMonitoramento r;
    const ParametrosEntregas p = LeParametros(db, empresa);
    if (!Pronto(p, r))
        return r;
    try {
        // The load list is known before the service is asked: a trip
        // cancelled there must never find no row to mark here.
        const double romaneio = atualizaRomaneio ? StrToFloat(identificador.trimmed()) : 0;
        auto servico = sivira::GetSiviraFullWebServiceSoap(configuracao, QUrl(p.url.trimmed()));
        const Object resposta =
            servico->CancelarViagem(p.usuario, p.senha, idViagem, identificador, cnpj, p.codigoCancelamento);
        r.xmlRetorno = MontarEnvelopeXML(resposta, QString(), TServico::CancelarViagem, true, p.url);
        r.id = int(resposta.Value("Id").toLongLong());
        r.mensagem = Resumo(resposta);
        // A refused cancel leaves the trip as the service still has it.
        if (atualizaRomaneio && r.id > 0)
            GravarCancelamentoMonitoramento(db, romaneio);
    } catch (const std::exception& erro) {
        r.mensagem = Falha(erro);
    }
    return r;
}

void EscreveLogMonitoramento(ui::RichMemo& painel, const QString& linha, const QColor& cor)
{
    // Black lines are written in normal weight; lines of another colour are also bold, which makes
    // them stand out.
    painel.AddLine(linha, cor, ui::LineStyle{.bold = cor != QColor(Qt::black)});
    // The focus moves only to a panel that is enabled and visible, since another could not take
    // it.
    if (painel.isEnabled() && painel.isVisible())
        painel.setFocus();
    painel.PaintNow();
}

} // namespace ne::logistics::entregas
