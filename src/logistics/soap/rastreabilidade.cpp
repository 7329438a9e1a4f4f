#include "logistics/soap/rastreabilidade.h"

#include "platform/data/params.h"
#include "platform/data/valores_sql.h"
#include "platform/data/query.h"
#include "platform/net/net_error.h"
#include "platform/net/soap_envio_xml.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>

#include <pugixml.hpp>

#include <cstring>

namespace ne::logistics::rastreabilidade {
namespace {

using data::Database;
using data::Params;

using Valores = data::ValoresSql;

std::vector<std::vector<QVariant>> Linhas(Database& db, const QString& sql, const Valores& valores)
{
    return db.SelectRows(sql, valores.params);
}

// The clients that take part: the order's client or any client of its head
// office. The build and the send use the same rule.
const char* const kParticipa =
    "EXISTS (SELECT 1 FROM VORNA_FIN.CLIENTE M WHERE NVL(M.CGC_MATRIZ, M.CGC) = NVL(C.CGC_MATRIZ, C.CGC) "
    "AND M.ATIVO_SAFE_TRACE = 1)";

struct Parametros {
    bool integra = false;
    QString url, usuario, senha, destinatario, espacoNomes;
    double autoTexto = 0;
};

Parametros LeParametros(Database& db, int empresa)
{
    Valores v;
    v.Num("EMPRESA", empresa);
    const auto linhas = Linhas(db,
                               QStringLiteral("SELECT INTEGRA_SAFE_TRACE, URL_SAFE_TRACE, USUARIO_SAFE_TRACE, "
                                              "SENHA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE, ID_AUTO_TEXTO_SAFE_TRACE, "
                                              "NAMESPACE_SAFE_TRACE FROM VORNA_VEN.PARAMETROS "
                                              "WHERE CODIGO_EMPRESA = :EMPRESA"),
                               v);
    Parametros p;
    if (linhas.empty())
        return p;
    const auto& l = linhas.front();
    p.integra = l[0].toInt() == 1;
    p.url = l[1].toString();
    p.usuario = l[2].toString().trimmed();
    p.senha = l[3].toString().trimmed();
    p.destinatario = l[4].toString();
    p.autoTexto = l[5].toDouble();
    p.espacoNomes = l[6].toString().trimmed();
    return p;
}

qint64 Inteiro64(const QString& texto, const char* campo)
{
    bool ok = false;
    const qint64 valor = texto.trimmed().toLongLong(&ok);
    if (!ok)
        throw ERastreabilidade(QStringLiteral("'%1' não é um número válido (%2)").arg(texto, QLatin1String(campo)));
    return valor;
}

QString Digitos(const QString& texto)
{
    QString d;
    for (QChar c : texto)
        if (c.isDigit())
            d += c;
    return d;
}

QString Utc(const QVariant& data)
{
    return data.isNull() || data.toString().isEmpty() ? QString() : data.toString() + QStringLiteral(" UTC");
}

PedidoRastreado MontaPedido(Database& db, const std::vector<QVariant>& linhaPedido)
{
    PedidoRastreado p;
    const double pedido = linhaPedido[0].toDouble();
    p.numeroPedido = QString::number(pedido, 'f', 0);
    p.sifFrigorifico = linhaPedido[1].toString();
    p.emailRetorno = linhaPedido[2].toString();
    Valores v;
    v.Num("PEDIDO", pedido);
    const auto caixas = Linhas(
        db,
        QStringLiteral(
            "SELECT NVL((SELECT MAX(EAN.EAN) FROM VORNA_VEN.PRODUTO_EAN EAN WHERE EAN.SEQUENCIAL_PRODUTO = "
            "PR.SEQUENCIAL_PRODUTO AND EAN.PADRAO = '13' AND EAN.CODIGO_EMPRESA = P.CODIGO_EMPRESA), PR.CODIGO_BARRA), "
            "PR.DESCRICAO, IPL.PESO, LE.NUMERO_CAIXA, TO_CHAR(LE.DATA_PRODUCAO, 'YYYY-MM-DD HH24:MI:SS'), "
            "TO_CHAR(LE.DATA_ABATE, 'YYYY-MM-DD'), LE.CODIGO_SIF, NS.NOTA_SAIDA, LE.ID_PALLET_EXPEDICAO, C.CGC "
            "FROM VORNA_PCP.LOTE_ENTRADA LE "
            "JOIN VORNA_VEN.ITEM_PEDIDO_LOTE IPL ON IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE "
            "JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO "
            "JOIN VORNA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
            "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO "
            "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
            "JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
            "WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO AND %1 ORDER BY LE.NUMERO_CAIXA, NS.NOTA_SAIDA")
            .arg(QLatin1String(kParticipa)),
        v);
    for (const auto& l : caixas) {
        CaixaRastreada c;
        c.numeroPedido = p.numeroPedido.left(10);
        c.codigoProduto = Inteiro64(l[0].toString().left(13), "codigoProduto");
        c.nomeProduto = l[1].toString().left(25);
        c.pesoLiquidoProduto = PesoRastreado(l[2].toDouble());
        c.idCaixa = QString::number(l[3].toDouble(), 'f', 0).left(15);
        c.dataDesossa = Utc(l[4]);
        c.loteDesossa.inter = Utc(l[5]);
        c.sifFrigorifico = l[6].isNull() ? QString() : QString::number(l[6].toDouble(), 'f', 0);
        c.numeroNota = l[7].isNull() ? QString() : QString::number(l[7].toDouble(), 'f', 0);
        c.palete = l[8].isNull() ? QString() : QString::number(l[8].toDouble(), 'f', 0);
        c.cnpjDestino = Inteiro64(Digitos(l[9].toString()), "cnpjDestino");
        p.caixas.push_back(std::move(c));
    }
    return p;
}

std::vector<std::vector<QVariant>> Pedidos(Database& db, double romaneio)
{
    Valores v;
    v.Num("ROMANEIO", romaneio);
    return Linhas(db,
                  QStringLiteral("SELECT P.SEQUENCIAL_PEDIDO, E.SIF, PA.DESTINATARIO_SAFE_TRACE FROM VORNA_VEN.PEDIDO P "
                                 "JOIN VORNA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                                 "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                                 "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
                                 "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND PA.INTEGRA_SAFE_TRACE = 1 AND %1 "
                                 "ORDER BY P.SEQUENCIAL_PEDIDO")
                      .arg(QLatin1String(kParticipa)),
                  v);
}

void GravaXml(Database& db, const char* tabela, const char* chave, double valor, const QString& xml, const char* seq)
{
    Valores v;
    v.Num("CHAVE", valor).Memo("XML", xml);
    const long long alteradas = db.ExecSQL(
        QStringLiteral("UPDATE %1 SET XML_REMESSA = :XML, DATA_GERACAO = SYSDATE, USUARIO_GERACAO = USER "
                       "WHERE %2 = :CHAVE")
            .arg(QLatin1String(tabela), QLatin1String(chave)),
        v.params);
    if (alteradas == 0)
        db.ExecSQL(QStringLiteral("INSERT INTO %1 (%3, %2, XML_REMESSA, DATA_GERACAO, USUARIO_GERACAO, SITUACAO, "
                                  "ENVIADO_MANUAL) VALUES (%4.NEXTVAL, :CHAVE, :XML, SYSDATE, USER, 'E', 0)")
                       .arg(QLatin1String(tabela), QLatin1String(chave),
                            QLatin1String(std::strcmp(tabela, "VORNA_VEN.SAFETRACE") == 0 ? "ID_SAFETRACE"
                                                                                           : "ID_SAFETRACE_PEDIDO"),
                            QLatin1String(seq)),
                   v.params);
}

void Situacao(Database& db, double romaneio, const QString& situacao)
{
    Valores v;
    v.Num("ROMANEIO", romaneio).Txt("SITUACAO", situacao);
    db.ExecSQL(situacao == u"E"
                   ? QStringLiteral("UPDATE VORNA_VEN.SAFETRACE SET SITUACAO = :SITUACAO, DATA_ENVIO = SYSDATE, "
                                    "USUARIO_ENVIO = USER WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO")
                   : QStringLiteral("UPDATE VORNA_VEN.SAFETRACE SET SITUACAO = :SITUACAO "
                                    "WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
               v.params);
}

QString Envia(Database& db, const Parametros& par, const ConexaoRastreabilidade& conexao, double pedido)
{
    Valores v;
    v.Num("PEDIDO", pedido);
    const auto linhas =
        Linhas(db,
               QStringLiteral("SELECT SP.XML_REMESSA FROM VORNA_VEN.SAFETRACE_PEDIDO SP "
                              "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = SP.SEQUENCIAL_PEDIDO "
                              "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE "
                              "WHERE SP.SEQUENCIAL_PEDIDO = :PEDIDO AND SP.XML_REMESSA IS NOT NULL AND %1")
                   .arg(QLatin1String(kParticipa)),
               v);
    QStringList respostas;
    for (const auto& l : linhas) {
        net::EnvioXml envio;
        envio.endereco = QUrl(par.url);
        envio.espacoNomes = par.espacoNomes.toUtf8();
        envio.xml = l[0].toString();
        envio.usuario = par.usuario;
        envio.senha = par.senha;
        envio.tempoConexaoMs = conexao.tempoConexaoMs;
        envio.tempoTotalMs = conexao.tempoTotalMs;
        envio.autoridades = conexao.autoridades;
        try {
            respostas << net::EnviarXml(envio);
        } catch (const net::ENetError& e) {
            throw ERastreabilidade(QStringLiteral("Falha na comunicação com o WebService Safe Trace ") + e.Message());
        }
    }
    return respostas.join(QStringLiteral(", "));
}

// The e-mail of a failed export, queued for the notification process.
void Notifica(Database& db, const Parametros& par, const QString& resposta, int empresa, double romaneio)
{
    Valores t;
    t.Num("AUTO_TEXTO", par.autoTexto);
    const auto texto = Linhas(db,
                              QStringLiteral("SELECT P.REMETENTE_DEFAULT, A.ID_PROCESSO_NOTIFICACAO, A.ASSUNTO, A.MENSAGEM "
                                             "FROM VORNA.AUTO_TEXTO A JOIN VORNA.PROCESSO_NOTIFICACAO P "
                                             "ON P.ID_PROCESSO_NOTIFICACAO = A.ID_PROCESSO_NOTIFICACAO "
                                             "WHERE A.ID_AUTO_TEXTO = :AUTO_TEXTO"),
                              t);
    Valores r;
    r.Num("ROMANEIO", romaneio);
    const auto id = Linhas(db,
                           QStringLiteral("SELECT ID_SAFETRACE FROM VORNA_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = :ROMANEIO"),
                           r);
    const std::vector<QVariant> vazio(4);
    const auto& a = texto.empty() ? vazio : texto.front();
    QString mensagem = a[3].toString();
    if (mensagem.isEmpty())
        mensagem = QStringLiteral("Falha ao enviar o XML de Integração Safe Trace para o romanenio <SEQUENCIAL_ROMANEIO>.");
    mensagem += resposta;
    mensagem.replace(QStringLiteral("<SEQUENCIAL_ROMANEIO>"), QString::number(romaneio, 'f', 0), Qt::CaseInsensitive);
    const QString assunto = a[2].toString().isEmpty() ? QStringLiteral("Falha envio/estrutura Integração Safe Trace")
                                                      : a[2].toString();
    Valores v;
    v.Num("EMPRESA", empresa)
        .Txt("REMETENTE", a[0].toString())
        .Txt("DESTINATARIO", par.destinatario)
        .Txt("ASSUNTO", assunto)
        .Txt("MENSAGEM", mensagem)
        .Txt("CHAVE", QString::number(id.empty() ? 0 : id.front().front().toDouble(), 'f', 0));
    v.params.CreateParam(data::ftFloat, QStringLiteral("PROCESSO")).SetValue(a[1]);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, "
                              "USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, "
                              "CODIGO_EMPRESA) VALUES (VORNA.SQ_NOTIFICACAO.NEXTVAL, :PROCESSO, TRUNC(SYSDATE), "
                              "TRIM(USER), 'E', :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, "
                              "'VORNA_VEN.SAFETRACE', :CHAVE, :EMPRESA)"),
               v.params);
}

// The object as the service reads it: one child per field in the order
// the service expects, an empty element for an empty text or a zero number.
class Escritor {
public:
    static void Texto(pugi::xml_node pai, const char* nome, const QString& valor)
    {
        pugi::xml_node n = pai.append_child(nome);
        if (!valor.isEmpty())
            n.text().set(valor.toUtf8().constData());
    }
    static void Numero(pugi::xml_node pai, const char* nome, qint64 valor)
    {
        Texto(pai, nome, valor == 0 ? QString() : QString::number(valor));
    }
    static void Pedido(pugi::xml_node pai, const PedidoRastreado& p)
    {
        pugi::xml_node n = pai.append_child("pedido");
        Texto(n, "tipoProteina", p.tipoProteina);
        Texto(n, "numeroPedido", p.numeroPedido);
        Texto(n, "emailRetorno", p.emailRetorno);
        Texto(n, "sifFrigorifico", p.sifFrigorifico);
        Texto(n, "siglaWebService", p.siglaWebService);
        pugi::xml_node entradas = n.append_child("entradas");
        for (const EntradaRastreada& e : p.entradas)
            Entrada(entradas.append_child("entrada"), e);
        pugi::xml_node caixas = n.append_child("caixas");
        for (const CaixaRastreada& c : p.caixas) {
            pugi::xml_node k = caixas.append_child("caixa");
            Texto(k, "codigoArquivo", QString::number(c.codigoArquivo));
            Texto(k, "numeroPedido", c.numeroPedido);
            Numero(k, "codigoProduto", c.codigoProduto);
            Texto(k, "nomeProduto", c.nomeProduto);
            Texto(k, "pesoLiquidoProduto", c.pesoLiquidoProduto);
            Texto(k, "idCaixa", c.idCaixa);
            Texto(k, "dataDesossa", c.dataDesossa);
            Texto(k.append_child("loteDesossa"), "inter", c.loteDesossa.inter);
            Texto(k, "sifFrigorifico", c.sifFrigorifico);
            Texto(k, "numeroNota", c.numeroNota);
            Texto(k, "palete", c.palete);
            Numero(k, "cnpjDestino", c.cnpjDestino);
        }
    }
    static void Entrada(pugi::xml_node k, const EntradaRastreada& e)
    {
        Texto(k, "codigoArquivo", QString::number(e.codigoArquivo));
        for (const auto& [nome, valor] : {std::pair{"numeroPedido", &e.numeroPedido}, {"dataAbate", &e.dataAbate},
                                          {"loteAbate", &e.loteAbate}, {"sequencialAbateLote", &e.sequencialAbateLote},
                                          {"sexo", &e.sexo}, {"idBanda", &e.idBanda}})
            Texto(k, nome, *valor);
        Texto(k, "qtdeDentes", QString::number(e.qtdeDentes));
        for (const auto& [nome, valor] :
             {std::pair{"acabamento", &e.acabamento}, {"pesoCarcacaQuente", &e.pesoCarcacaQuente},
              {"dataDesossa", &e.dataDesossa}, {"loteDesossa", &e.loteDesossa}, {"nomeQuarto", &e.nomeQuarto},
              {"sifFrigorifico", &e.sifFrigorifico}, {"razaosocialFrigorifico", &e.razaosocialFrigorifico}})
            Texto(k, nome, *valor);
        Numero(k, "cnpjFrigorifico", e.cnpjFrigorifico);
        for (const auto& [nome, valor] :
             {std::pair{"ufFrigorifico", &e.ufFrigorifico}, {"municipioFrigorifico", &e.municipioFrigorifico},
              {"nomePropriedade", &e.nomePropriedade}, {"razaoSocialPropriedade", &e.razaoSocialPropriedade}})
            Texto(k, nome, *valor);
        Numero(k, "cnpjPropriedade", e.cnpjPropriedade);
        for (const auto& [nome, valor] :
             {std::pair{"ufPropriedade", &e.ufPropriedade}, {"nirfPropriedade", &e.nirfPropriedade},
              {"municipioPropriedade", &e.municipioPropriedade}, {"latitudePropriedade", &e.latitudePropriedade},
              {"longitudePropriedade", &e.longitudePropriedade}, {"CAR", &e.CAR}, {"codPropriedade", &e.codPropriedade},
              {"nfPropriedade", &e.nfPropriedade}, {"GTA", &e.GTA}, {"sifDesossa", &e.sifDesossa}})
            Texto(k, nome, *valor);
    }
    static QString Documento(const pugi::xml_document& doc)
    {
        struct Saida : pugi::xml_writer {
            QByteArray texto;
            void write(const void* d, size_t n) override { texto.append(static_cast<const char*>(d), qsizetype(n)); }
        } saida;
        doc.save(saida, "", pugi::format_raw | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
        return QString::fromUtf8(saida.texto);
    }
};

pugi::xml_document Declarado()
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    return doc;
}

} // namespace

QString PesoRastreado(double peso)
{
    QLocale ingles(QLocale::English, QLocale::UnitedStates);
    return ingles.toString(peso, 'f', 3).trimmed();
}

QString XmlPedido(const PedidoRastreado& pedido)
{
    pugi::xml_document doc = Declarado();
    Escritor::Pedido(doc, pedido);
    return Escritor::Documento(doc);
}

QString XmlRomaneio(const RomaneioRastreado& romaneio)
{
    pugi::xml_document doc = Declarado();
    pugi::xml_node pedidos = doc.append_child("pedidos");
    for (const PedidoRastreado& p : romaneio.pedidos)
        Escritor::Pedido(pedidos, p);
    return Escritor::Documento(doc);
}

void IntegrarSafeTrace(Database& db, int empresa, double romaneio, const ConexaoRastreabilidade& conexao)
{
    const Parametros par = LeParametros(db, empresa);
    if (!par.integra)
        return;
    if (par.url.isEmpty())
        throw ERastreabilidade(QStringLiteral("URL do webservice não está parametrizado!"));
    if (par.usuario.isEmpty())
        throw ERastreabilidade(QStringLiteral("O Usuário do webservice não está parametrizado!"));
    if (par.senha.isEmpty())
        throw ERastreabilidade(QStringLiteral("A Senha do webservice não está parametrizado!"));
    if (par.destinatario.trimmed().isEmpty())
        throw ERastreabilidade(QStringLiteral(
            "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"));
    QString ultimaResposta;
    try {
        RomaneioRastreado todos;
        for (const auto& linha : Pedidos(db, romaneio)) {
            PedidoRastreado pedido;
            try {
                pedido = MontaPedido(db, linha);
            } catch (const std::exception& e) {
                throw ERastreabilidade(QStringLiteral("Erro na geração dos dados de Integração Safe Trace: ") +
                                       QString::fromUtf8(e.what()));
            }
            todos.pedidos.push_back(pedido);
            try {
                // The load list's row holds every order built so far.
                GravaXml(db, "VORNA_VEN.SAFETRACE", "SEQUENCIAL_ROMANEIO", romaneio, XmlRomaneio(todos),
                         "VORNA_VEN.SQ_SAFETRACE");
                GravaXml(db, "VORNA_VEN.SAFETRACE_PEDIDO", "SEQUENCIAL_PEDIDO", linha[0].toDouble(), XmlPedido(pedido),
                         "VORNA_VEN.SQ_SAFETRACE_PEDIDO");
            } catch (const ERastreabilidade&) {
                throw;
            } catch (const std::exception& e) {
                throw ERastreabilidade(QStringLiteral("Erro na gravação do XML de Integração Safe Trace ") +
                                       QString::fromUtf8(e.what()));
            }
            ultimaResposta = Envia(db, par, conexao, linha[0].toDouble());
            if (net::EnvioFalhou(ultimaResposta))
                throw ERastreabilidade(ultimaResposta + QStringLiteral(" Pedido: ") +
                                       QString::number(linha[0].toDouble(), 'f', 0));
            Situacao(db, romaneio, QStringLiteral("E"));
        }
    } catch (const std::exception& e) {
        const QString motivo = QString::fromUtf8(e.what());
        Situacao(db, romaneio, QStringLiteral("P"));
        try {
            Notifica(db, par, ultimaResposta, empresa, romaneio);
        } catch (const std::exception&) {
            // The notice is a courtesy: its failure never hides the export's.
        }
        throw ERastreabilidade(QStringLiteral("Falha no envio do XML. Erro: ") + motivo);
    }
}

} // namespace ne::logistics::rastreabilidade
