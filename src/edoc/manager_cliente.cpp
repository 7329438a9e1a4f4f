/*
 * Speaks to one company's manager server over HTTP and turns its delimited answers into return
 * records. Configura loads the address and credentials, and the calls that need them raise until
 * that has succeeded. An operation goes through Get or Post to Requisita, which adds the session
 * cookie and time limits; the HTTP status is checked next, then the text is searched for a
 * reported failure. Free functions do the encoding of requests and the reading of answers, and the
 * encoded filter from FiltroConsulta must not be encoded a second time. Baixa makes its own
 * request, because the address it follows comes from the server's answer.
 */
#include "edoc/manager_cliente.h"

#include "core/data_module.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_sincronizacao.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "edoc/componentes_fiscais.h"
#include "platform/net/http_post.h"
#include "platform/net/http_request.h"
#include "platform/net/net_error.h"
#include "platform/util/settings.h"

#include <QDir>
#include <QSaveFile>

#include <stdexcept>

namespace ne::edoc {

ConfiguracaoManager LeConfiguracaoManager(double codigoEmpresa, const QString& cnpj)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    const std::vector<QVariant> linha =
        data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"))
            .SelectRow(QStringLiteral("SELECT P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_USUARIO, P.EDOC_SENHA, "
                                      "P.EDOC_DELIMITADOR, VORNA.SO_NUMERO(E.CGC) CNPJ "
                                      "FROM VORNA_NFE.PARAMETROS P "
                                      "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                                      "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                       params);
    // With no row each column reads as null, so the checks below raise the host message instead of
    // indexing an empty vector.
    const auto valor = [&](int i) { return linha.empty() ? QVariant() : linha[size_t(i)]; };
    // The numbers are positions in the SELECT, and the first null column decides the message, so
    // the two must be changed together.
    const std::pair<int, const char*> exigidos[] = {
        {0, "Atenção! Host não configurado!"},    {1, "Atenção! Porta não configurada!"},
        {2, "Atenção! Grupo não configurado!"},   {3, "Atenção! Usuario não configurado!"},
        {4, "Atenção! Senha não configurada!"},   {5, "Atenção! Delimitador não configurado!"},
    };
    for (const auto& [coluna, mensagem] : exigidos)
        if (valor(coluna).isNull())
            throw std::runtime_error(mensagem);
    ConfiguracaoManager c;
    c.host = valor(0).toString().trimmed();
    c.porta = valor(1).toString().trimmed();
    // Group, user, password and delimiter are kept as stored, blanks included, unlike the trimmed
    // host and port.
    c.grupo = valor(2).toString();
    c.usuario = valor(3).toString();
    c.senha = valor(4).toString();
    c.delimitador = valor(5).toString();
    // The caller's CNPJ wins; the company's own is used when none is given.
    c.cnpj = cnpj.isEmpty() ? valor(6).toString() : cnpj;
    c.codigoEmpresa = codigoEmpresa;
    return c;
}

QUrl EnderecoServidorManager(const ConfiguracaoManager& configuracao)
{
    return EnderecoManager(configuracao.host, configuracao.porta);
}

QByteArray CookieManager(const ConfiguracaoManager& c)
{
    // Encoding the values keeps "&", "=" and ";" inside a password from ending its field: "a;b&c"
    // becomes "a%3Bb%26c".
    const auto v = [](const QString& texto) { return QUrl::toPercentEncoding(texto); };
    return "ManagerAPIWeb=cnpj=" + v(c.cnpj) + "&grupo=" + v(c.grupo) + "&usuario=" + v(c.usuario) +
           "&senha=" + v(c.senha) + ";";
}

QByteArray CodificaValorFormulario(const QString& valor)
{
    // Kept as they are besides letters and digits; the blank becomes "+".
    QByteArray codificado = QUrl::toPercentEncoding(valor, "!$'()*-._@ ");
    // A real plus sign is already "%2B" by now, so it cannot be confused with a blank: "a b+c"
    // becomes "a+b%2Bc".
    codificado.replace(' ', '+');
    return codificado;
}

QByteArray FormularioManager(const std::vector<std::pair<QString, QString>>& campos)
{
    QByteArray corpo;
    for (const auto& [nome, valor] : campos) {
        if (!corpo.isEmpty())
            corpo += '&';
        // Just the value is encoded, so field names must already be fit for a form.
        corpo += nome.toUtf8() + '=' + CodificaValorFormulario(valor);
    }
    return corpo;
}

QString FiltroConsulta(const std::vector<std::pair<QString, QString>>& condicoes)
{
    QStringList partes;
    // The values are encoded here and the joining "+and+" already stands for blanks: serie "1" and
    // nome "a b" give "serie=1+and+nome=a+b". Consulta therefore sends the filter marked as
    // encoded.
    for (const auto& [nome, valor] : condicoes)
        partes << nome + u'=' + QString::fromLatin1(CodificaValorFormulario(valor));
    return partes.join(QStringLiteral("+and+"));
}

namespace {

QString LetraDaSituacao(const QString& palavra, const QString& descricaoRetorno, bool epec)
{
    const QString p = palavra.toUpper();
    const bool autorizado = descricaoRetorno.toUpper().contains(QStringLiteral("AUTORIZADO"));
    if (p == u"ENCERRADA")
        return QStringLiteral("E");
    if (p == u"AUTORIZADA")
        return QStringLiteral("A");
    if (p == u"CANCELADA")
        return QStringLiteral("C");
    if (p == u"DENEGADA")
        return QStringLiteral("G");
    // Must precede the next test: a REJEITADA whose reason speaks of AUTORIZADO, or that belongs
    // to an EPEC, is still in processing and would otherwise become "D".
    if ((p == u"REJEITADA" || p == u"RECEBIDA") && (autorizado || epec))
        return QStringLiteral("P");
    if (p == u"REJEITADA" || p == u"INUTILIZADA")
        return QStringLiteral("D");
    // Words without a letter, such as REGISTRADA or ENVIADA, pass as they came;
    // SemDesfechoNoManager looks for them.
    return palavra;
}

} // namespace

// Needs a non-empty delimiter. With "|", "a|b|c" cut in 2 gives "a", "b" and the remainder "c";
// cut in 4 it gives "a", "b", "c", an empty field and no remainder.
CamposRetornoManager CortaRetornoManager(const QString& linha, const QString& delimitador, int quantos)
{
    CamposRetornoManager corte;
    QString resto = linha;
    bool sobra = false;  // a delimiter ends the last field read
    // An empty remainder ends the loop unless a delimiter has just been read, because "a|" holds
    // two fields, the second one empty.
    while (int(corte.campos.size()) < quantos && !(resto.isEmpty() && (corte.campos.empty() || !sobra))) {
        const qsizetype fim = resto.indexOf(delimitador);
        if (fim < 0) {
            corte.campos.push_back(resto);
            resto.clear();
            sobra = false;
            break;
        }
        corte.campos.push_back(resto.left(fim));
        resto = resto.mid(fim + delimitador.size());
        sobra = true;
    }
    // Missing fields are filled with empty texts, so callers can index up to `quantos` without
    // checking.
    corte.campos.resize(size_t(quantos));
    corte.resto = resto;
    return corte;
}

void PreencheRetornoManager(core::TRetornoManager& r, const std::vector<QString>& campos)
{
    // The positions follow the order of the fields in the answer; `campos` must have at least 12
    // entries.
    r.protocolo = campos[0];
    r.chaveAcesso = campos[1];
    r.codigoRetorno = campos[2];
    r.descricaoRetorno = campos[3];
    r.situacao = campos[4];
    r.eMailEnviado = campos[5];
    r.destinatariosEmail = campos[6];
    r.dataCancelamento = campos[7];
    r.dataAutorizacao = campos[8];
    r.numero_documento = campos[9];
    r.serie_documento = campos[10];
    r.protocoloCancelamento = campos[11];
}

core::TRetornoManager LerRetornoConsulta(const QString& linha, double id, const QString& delimitador, AbaManager aba,
                                         const std::function<QString(const QString&)>& descricao)
{
    core::TRetornoManager r;
    r.id_documento = id;
    try {
        // An empty delimiter would match at position 0 and yield nothing but empty fields. Raised
        // inside the try, so it gets the same heading as the other failures.
        if (delimitador.isEmpty())
            throw std::runtime_error("o delimitador das respostas não está configurado.");
        // Looked for in the whole line, before the cut, because the mark may stand in whichever
        // field.
        const bool candidatoEpec = linha.contains(QStringLiteral(" EPEC "));
        // The MDF-e answer carries two more fields, the closing date and protocol read below.
        const int quantos = aba == AbaManager::MDFe ? 14 : 12;
        const CamposRetornoManager corte = CortaRetornoManager(linha, delimitador, quantos);
        const std::vector<QString>& campos = corte.campos;
        const QString& resto = corte.resto;
        PreencheRetornoManager(r, campos);
        if (aba == AbaManager::MDFe) {
            r.dataEncerramento = campos[12];
            r.protocoloEncerramento = campos[13];
        }

        // Positions within the 44-digit key, counted from 0: the model at 20 and 21, the emission
        // form at 34, the check digit last. A shorter key gives empty texts here, not an error.
        r.digitoChaveAcesso = r.chaveAcesso.right(1);
        r.formaEmissao = r.chaveAcesso.mid(34, 1);
        r.modeloDocumento = r.chaveAcesso.mid(20, 2);
        // Model 55 is required in both cases; then either the mark in the line or emission form 4
        // is enough.
        r.EPEC = r.modeloDocumento == u"55" && (candidatoEpec || r.formaEmissao == u"4");

        if (aba != AbaManager::MDFe && !resto.trimmed().isEmpty()) {
            // The server puts nine characters of its own before the XML.
            QString xml = resto.mid(9);
            const QString fecho = aba == AbaManager::CTe ? QStringLiteral("</cteProc>") : QStringLiteral("</nfeProc>");
            const qsizetype fim = xml.indexOf(fecho);
            r.xmlDestinatario = fim < 0 ? resto.left(9) : xml.left(fim + fecho.size());
        }

        // Runs after EPEC is known, since that decides between "P" and "D" for a rejected
        // document.
        r.situacao = LetraDaSituacao(r.situacao, r.descricaoRetorno, r.EPEC);
        const QString motivo = r.descricaoRetorno.toUpper();
        // These reasons override whatever letter was found above, so a rejection for DUPLICIDADE
        // ends as "P" and not "D". The order of the two steps matters.
        if (motivo.contains(QStringLiteral("INDEVIDO")) || motivo.contains(QStringLiteral("EXISTE CT-E JA AUTORIZADO")) ||
            motivo.contains(QStringLiteral("LOTE EM PROCESSAMENTO")) || motivo.contains(QStringLiteral("DUPLICIDADE")) ||
            (aba == AbaManager::MDFe && motivo.contains(QStringLiteral("POSTERIOR A DATA/HORA"))))
            r.situacao = QStringLiteral("P");
        // NFS-e, or a caller without a description function, shows the letter itself.
        if (!r.situacao.isEmpty())
            r.descricaoSituacao = aba == AbaManager::NFSe || !descricao ? r.situacao : descricao(r.situacao);
    } catch (const std::exception& e) {
        throw std::runtime_error(
            (QStringLiteral("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \n") +
             QString::fromUtf8(e.what()))
                .toStdString());
    }
    return r;
}

bool EmContingencia(const QString& modo, const QString& linha)
{
    // The line is compared in uppercase but `modo` as given, so the mode must come in capitals.
    // The marks of a mode must all be present, in whatever order; a mode not listed here answers
    // false.
    const QString l = linha.toUpper();
    if (modo == u"FS-DA")
        return l.contains(QStringLiteral("REGISTRADA")) && l.contains(QStringLiteral("999"));
    if (modo == u"CONTINGENCIA")
        return l.contains(QStringLiteral("REGISTRADA"));
    if (modo == u"DPEC")
        return l.contains(QStringLiteral("DPEC")) && l.contains(QStringLiteral("124")) &&
               l.contains(QStringLiteral("RECEBIDO"));
    // "ENVIAD" covers both ENVIADO and ENVIADA.
    if (modo == u"EPEC")
        return l.contains(QStringLiteral("EPEC")) && l.contains(QStringLiteral("124")) &&
               (l.contains(QStringLiteral("RECEBIDO")) || l.contains(QStringLiteral("ENVIAD")));
    return false;
}

bool SemDesfechoNoManager(const core::TRetornoManager& consulta)
{
    // Covers the letter "P" and an empty situation, and also the server's own words, for a record
    // that still holds the word instead of a letter.
    const QString s = consulta.situacao.trimmed().toUpper();
    return s == u"P" || s.isEmpty() || s == u"REGISTRADA" || s == u"ENVIADA" || s == u"REJEITADA";
}

void AplicaRegrasContingencia(core::TRetornoManager& r, const QString& modo, bool contingencia)
{
    // Placed before the return below, so the advice also reaches documents outside contingency.
    if (r.EPEC && r.codigoRetorno == u"468")
        r.descricaoRetorno += QStringLiteral("\nPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional "
                                             "e Realize a Trasmissão da NFe Novamente.");
    if (!contingencia)
        return;
    // The same codes EmContingencia looks for in the server's line: 999 for FS-DA and
    // CONTINGENCIA, 124 for the other modes.
    r.codigoRetorno = modo == u"FS-DA" || modo == u"CONTINGENCIA" ? QStringLiteral("999") : QStringLiteral("124");
    r.situacao = QStringLiteral("P");
    r.descricaoSituacao = QStringLiteral("Processamento");
    r.descricaoRetorno = modo == u"CONTINGENCIA" ? QStringLiteral("MDFe emitido em Contingência")
                                                 : QStringLiteral("NFe emitida em Contingência ") + modo;
    // Together with "P", this name lets ExibirRetornoDocumento show an FS-DA, DPEC or EPEC
    // document in green.
    r.descricaoFormaEmissao = modo;
}

void ClienteManager::Configura(double codigoEmpresa, const QString& cnpj)
{
    // Cleared before reading: if the reading raises, later calls fail in Exige instead of going
    // out with the previous company's credentials.
    configuracao_.reset();
    configuracao_ = LeConfiguracaoManager(codigoEmpresa, cnpj);
}

void ClienteManager::Configura(ConfiguracaoManager configuracao)
{
    configuracao_ = std::move(configuracao);
}

QString ClienteManager::Delimitador() const
{
    return Exige().delimitador;
}

// The reference points into the client's own configuration, so it must not be kept across a call
// to Configura.
const ConfiguracaoManager& ClienteManager::Exige() const
{
    if (!configuracao_)
        throw std::runtime_error("Atenção! O Manager eDoc não está configurado.");
    return *configuracao_;
}

namespace {

int LimiteEmMs(const char* variavel, const QString& chave, int padrao)
{
    bool ok = false;
    const int valor = InstallationSetting(variavel, chave).toInt(&ok);
    // Text that is not a number, zero and negative values fall back to the default, so a wrong
    // setting cannot switch the limit off.
    return ok && valor > 0 ? valor : padrao;
}

// A name the downloaded file may take in the session's folder: the last
// piece of the address's path, letters, digits, dot, dash and underscore
// only, so that no address can write outside the folder.
QString NomeSeguro(const QUrl& endereco, const QString& nomePadrao)
{
    QString nome = endereco.fileName();
    // The test below 128 is needed because isLetterOrNumber also accepts accented letters; a name
    // with one takes the default.
    for (const QChar c : nome)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'_')
            return nomePadrao;
    // A leading dot is refused, which covers "." and ".." as well as hidden files.
    if (nome.isEmpty() || nome.startsWith(u'.'))
        return nomePadrao;
    return nome;
}

void ExigeSucesso(const RespostaManager& resposta)
{
    // Checked before the body is read as an answer, so an HTTP error page is not taken for the
    // manager's text.
    if (resposta.status < 200 || resposta.status > 299)
        throw net::ENetError(net::ENetError::Kind::Http,
                             QStringLiteral("O Manager eDoc respondeu HTTP %1.").arg(resposta.status));
}

} // namespace

LimitesManager LeLimitesManager()
{
    LimitesManager l;
    // Without a setting, 10 seconds to connect and 60 for the whole call.
    l.conexaoMs = LimiteEmMs("NE_MANAGER_TEMPO_CONEXAO_MS", QStringLiteral("manager/tempo_conexao_ms"), 10000);
    l.totalMs = LimiteEmMs("NE_MANAGER_TEMPO_LIMITE_MS", QStringLiteral("manager/tempo_limite_ms"), 60000);
    return l;
}

QByteArray ConsultaManager(const std::vector<ArgumentoManager>& argumentos)
{
    QByteArray consulta;
    for (const ArgumentoManager& a : argumentos) {
        if (!consulta.isEmpty())
            consulta += '&';
        consulta += CodificaValorFormulario(a.nome);
        // A null value writes the name alone, an empty one writes the name and "=".
        // VencimentoCertificado relies on the difference.
        if (a.valor.isNull())
            continue;
        consulta += '=';
        // A value marked as encoded goes in untouched; encoding it again would turn its "%" into
        // "%25".
        consulta += a.codificado ? a.valor.toUtf8() : CodificaValorFormulario(a.valor);
    }
    return consulta;
}

QByteArray RespostaManager::Cabecalho(const QByteArray& nome) const
{
    const QByteArray procurado = nome.toLower();
    // Header names are compared without regard to case, and the first match wins. An absent header
    // and an empty one give the same answer.
    for (const auto& [chave, valor] : cabecalhos)
        if (chave.toLower() == procurado)
            return valor;
    return {};
}

RespostaManager ClienteManager::Requisita(const QByteArray& metodo, const QString& caminho, const QByteArray& consulta,
                                          const QByteArray* corpo) const
{
    // Raises when the client is not configured, before anything goes to the network.
    const ConfiguracaoManager& c = Exige();
    QUrl url = EnderecoServidorManager(c);
    url.setPath(caminho);
    // The query goes as encoded here: QUrl must not decode or re-encode it.
    if (!consulta.isEmpty())
        url = QUrl::fromEncoded(url.toEncoded() + '?' + consulta, QUrl::StrictMode);
    // The session cookie goes with every call: over plain HTTP the request
    // refuses it unless the installation allows it.
    const LimitesManager limites = limites_ ? *limites_ : LeLimitesManager();
    net::HttpRequestOptions pedido;
    pedido.method = metodo;
    pedido.url = url;
    pedido.headers = {{"Cookie", CookieManager(c)}};
    // Tested by pointer, so a form without fields is still sent as a body with its content type.
    if (corpo) {
        pedido.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        pedido.body = *corpo;
        pedido.hasBody = true;
    }
    pedido.connectTimeoutMs = limites.conexaoMs;
    pedido.totalTimeoutMs = limites.totalMs;
    const net::HttpResponse resposta = net::HttpRequest(pedido);
    // The status is handed over unchecked; Get and Post check it.
    return RespostaManager{resposta.status, resposta.headers, resposta.body};
}

QString ClienteManager::Get(const QString& caminho, const std::vector<ArgumentoManager>& argumentos) const
{
    const RespostaManager resposta = Requisita("GET", caminho, ConsultaManager(argumentos));
    ExigeSucesso(resposta);
    return resposta.Texto();
}

QString ClienteManager::Post(const QString& caminho, const std::vector<std::pair<QString, QString>>& campos) const
{
    const QByteArray corpo = FormularioManager(campos);
    const RespostaManager resposta = Requisita("POST", caminho, {}, &corpo);
    ExigeSucesso(resposta);
    return resposta.Texto();
}

QString ClienteManager::Consulta(const QString& tipo, const QStringList& campos, const QString& visao,
                                 const QString& filtro, int limite) const
{
    std::vector<ArgumentoManager> argumentos;
    // A limit of zero or less is left out of the query.
    if (limite > 0)
        argumentos.push_back({QStringLiteral("limite"), QString::number(limite)});
    argumentos.push_back({QStringLiteral("Campos"), campos.join(u',')});
    if (!visao.isEmpty())
        argumentos.push_back({QStringLiteral("Visao"), visao});
    // `filtro` must arrive already encoded, as FiltroConsulta returns it.
    argumentos.push_back({QStringLiteral("Filtro"), filtro, true});
    const QString resposta = Get(QStringLiteral("/ManagerAPIWeb/%1/consulta").arg(tipo), argumentos);
    // The server can report a failure under a successful HTTP status, so the text is checked as
    // well.
    validaException(resposta, Delimitador());
    return resposta;
}

QString ClienteManager::Xml(const QString& tipo, const QString& chave) const
{
    const QString resposta = Get(QStringLiteral("/ManagerAPIWeb/%1/xml").arg(tipo), {{QStringLiteral("ChaveNota"), chave}});
    validaException(resposta, Delimitador());
    return resposta;
}

QString ClienteManager::Status(const QString& tipo) const
{
    const QString resposta = Get(QStringLiteral("/ManagerAPIWeb/%1/status").arg(tipo), {});
    validaException(resposta, Delimitador());
    return resposta;
}

QString ClienteManager::Modo(const QString& tipo, const std::vector<ArgumentoManager>& argumentos) const
{
    const QString resposta = Get(QStringLiteral("/ManagerAPIWeb/%1/modo").arg(tipo), argumentos);
    validaException(resposta, Delimitador());
    return resposta;
}

QString ClienteManager::VencimentoCertificado(const QString& tipo, const QString& nomeCidade) const
{
    const ConfiguracaoManager& c = Exige();
    // The null value makes ConsultaManager send this name without "=".
    std::vector<ArgumentoManager> argumentos{{QStringLiteral("GETVENCIMENTOCERTIFICADO"), QString()}};
    // A null city is replaced because a null value would lose its "=" in the query.
    if (tipo == u"nfse")
        argumentos.push_back({QStringLiteral("nomecidade"), nomeCidade.isNull() ? QStringLiteral("") : nomeCidade});
    argumentos.push_back({QStringLiteral("Grupo"), c.grupo});
    argumentos.push_back({QStringLiteral("CNPJ"), c.cnpj});
    return Modo(tipo, argumentos);
}

QString ClienteManager::ImprimePdf(const QString& tipo, const std::vector<ArgumentoManager>& argumentos) const
{
    // Works on a copy, so the caller's arguments stay as they were and the two fixed ones come
    // last.
    std::vector<ArgumentoManager> todos = argumentos;
    todos.push_back({QStringLiteral("url"), QStringLiteral("1")});
    todos.push_back({QStringLiteral("ModoImpressao"), QStringLiteral("PDF")});
    const QString resposta = Get(QStringLiteral("/ManagerAPIWeb/%1/imprime").arg(tipo), todos);
    validaException(resposta, Delimitador());
    // The answer is taken as the address of the PDF; what the caller receives is the path of the
    // local copy.
    return Baixa(resposta.trimmed());
}

QString ClienteManager::Baixa(const QString& endereco, const QString& nomePadrao) const
{
    const ConfiguracaoManager& c = Exige();
    const QUrl url = QUrl(endereco.trimmed(), QUrl::StrictMode);
    // The address comes from the server's text, so just a complete http or https address with a
    // host is followed.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        throw std::runtime_error(
            QStringLiteral("Atenção! O Manager eDoc não devolveu um endereço válido para o arquivo.").toStdString());
    // Obtained before the download, so a missing folder is reported without making a request.
    const QString pasta = PastaTemporariaDaSessao();
    if (pasta.isEmpty())
        throw std::runtime_error("Atenção! Não foi possível criar a pasta temporária para o arquivo do Manager eDoc.");
    const QUrl servidor = EnderecoServidorManager(c);
    // The credentials go only back to the manager server that named the file.
    const bool mesmoServidor = url.scheme() == servidor.scheme() && url.host() == servidor.host() &&
                               url.port(url.scheme() == u"https" ? 443 : 80) ==
                                   servidor.port(servidor.scheme() == u"https" ? 443 : 80);
    const LimitesManager limites = limites_ ? *limites_ : LeLimitesManager();
    net::HttpRequestOptions pedido;
    pedido.url = url;
    if (mesmoServidor)
        pedido.headers = {{"Cookie", CookieManager(c)}};
    pedido.connectTimeoutMs = limites.conexaoMs;
    pedido.totalTimeoutMs = limites.totalMs;
    const net::HttpResponse resposta = net::HttpRequest(pedido);
    // This request does not pass through Get, so it checks the status itself.
    if (resposta.status < 200 || resposta.status > 299)
        throw net::ENetError(net::ENetError::Kind::Http,
                             QStringLiteral("O download do arquivo do Manager eDoc respondeu HTTP %1.").arg(resposta.status));
    // A later download with the same name replaces the earlier file in the session's folder.
    const QString caminho = QDir(pasta).filePath(NomeSeguro(url, nomePadrao));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no partial file under the final name.
    QSaveFile arquivo(caminho);
    // The order matters: commit runs after the whole body has been written, and a short write
    // counts as a failure.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(resposta.body) != resposta.body.size() || !arquivo.commit())
        throw std::runtime_error(
            QStringLiteral("Atenção! Não foi possível gravar o arquivo %1.").arg(caminho).toStdString());
    return caminho;
}

QString ClienteManager::Envia(const QString& tipo, const QString& tx2) const
{
    const QString resposta = Post(QStringLiteral("/ManagerAPIWeb/%1/envia").arg(tipo), {{QStringLiteral("arquivo"), tx2}});
    validaException(resposta, Delimitador());
    return resposta;
}

void ClienteManager::Resolve(const QString& tipo, const QString& chave) const
{
    // The answer itself is dropped; the call succeeded if neither the request nor the check
    // raised.
    validaException(Post(QStringLiteral("/ManagerAPIWeb/%1/resolve").arg(tipo), {{QStringLiteral("chaveNota"), chave}}),
                    Delimitador());
}

void ClienteManager::Descarta(const QString& tipo, const QString& chave) const
{
    try {
        validaException(
            Post(QStringLiteral("/ManagerAPIWeb/%1/descarta").arg(tipo), {{QStringLiteral("chaveNota"), chave}}),
            Delimitador());
    } catch (const std::exception& e) {
        // A server failure or a missing configuration leaves here as a plain runtime_error, so
        // callers can tell the causes apart by the text, not by the type.
        throw std::runtime_error("Problemas ao descartar NFe do Manager e-Doc!" + std::string(e.what()));
    }
}

} // namespace ne::edoc
