// The manager client's encodings, the consultation's answer line and the
// contingency rules.
#include "edoc/manager_cliente.h"

#include <gtest/gtest.h>

namespace ne::edoc {
namespace {

// Checks the pure functions around the manager client, with no server involved. One group turns
// values into form bodies, query filters, a cookie and an address; another splits a delimited
// answer line into a record and turns the server's word into a situation letter; the last adjusts
// that record when the document was issued in contingency. The line below has thirteen fields, two
// of them empty, and its last one has extra text on both sides of the XML.
const QString kLinhaAutorizada = QStringLiteral(
    "135250000012345|42250511222333000181550010000012344000012344|100|Autorizado o uso da NF-e|AUTORIZADA|S|"
    "x@y.com||07/05/2025 10:20:30|1234|1||123456789<nfeProc>…</nfeProc>tail");

TEST(ManagerCliente, FormValuesFiltersAndTheCookieAreEncoded)
{
    // A space becomes a plus sign and the listed punctuation stays as it is, while letters outside
    // ASCII go out as their UTF-8 bytes (ç gives %C3%A7) and the form's own separators & and = are
    // escaped.
    EXPECT_EQ(CodificaValorFormulario(QStringLiteral("a b!$'()*-._@ç&=")), QByteArray("a+b!$'()*-._@%C3%A7%26%3D"));
    EXPECT_EQ(FormularioManager({{QStringLiteral("chaveNota"), QStringLiteral("42 25")},
                                 {QStringLiteral("arquivo"), QStringLiteral("INCLUIR\r\nA=1")}}),
              QByteArray("chaveNota=42+25&arquivo=INCLUIR%0D%0AA%3D1"));
    // The separator between conditions and the = after each field name stay literal; only the
    // value is escaped. So the & and = inside the key's value arrive as %26 and %3D and remain
    // part of that value.
    EXPECT_EQ(FiltroConsulta({{QStringLiteral("chave"), QStringLiteral("4225&situacao=x")},
                              {QStringLiteral("situacao"), QStringLiteral("AUTORIZADA")}}),
              QStringLiteral("chave=4225%26situacao%3Dx+and+situacao=AUTORIZADA"))
        << "a value cannot add a condition";

    ConfiguracaoManager c;
    c.cnpj = QStringLiteral("11222333000181");
    c.grupo = QStringLiteral("SERRA AZUL");
    c.usuario = QStringLiteral("integra");
    c.senha = QStringLiteral("s3nh@;x&grupo=outro");
    // Cookie values follow a stricter rule than form values: a space is %20 instead of a plus and
    // @ is escaped. The escaped ; and & keep the password from ending the cookie or opening a
    // second grupo entry.
    EXPECT_EQ(CookieManager(c),
              QByteArray("ManagerAPIWeb=cnpj=11222333000181&grupo=SERRA%20AZUL&usuario=integra&senha=s3nh%40%3Bx%26grupo%3Doutro;"));
    c.host = QStringLiteral("manager.local");
    c.porta = QStringLiteral("8080");
    EXPECT_EQ(EnderecoServidorManager(c).toString(), QStringLiteral("https://manager.local:8080"));
    c.host = QStringLiteral("http://manager.local");
    EXPECT_EQ(EnderecoServidorManager(c).scheme(), QStringLiteral("http")) << "only where the address says so";
}

TEST(ManagerCliente, TheAnswerLineFillsTheRecordAndMapsTheSituation)
{
    const auto descricao = [](const QString& letra) { return QStringLiteral("descrição de ") + letra; };
    const core::TRetornoManager r = LerRetornoConsulta(kLinhaAutorizada, 7, QStringLiteral("|"), AbaManager::NFe, descricao);
    EXPECT_EQ(r.id_documento, 7);
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(r.descricaoSituacao, QStringLiteral("descrição de A"));
    // Counting from one, digits 21 and 22 of the key are the model (55), digit 35 is the emission
    // form (4) and digit 44 is the check digit (4). The key used for the cases further down
    // differs only in digit 35, which is 1 there.
    EXPECT_TRUE(r.EPEC) << "model 55 with emission form 4 in the key";
    EXPECT_EQ(r.formaEmissao, QStringLiteral("4"));
    EXPECT_EQ(r.modeloDocumento, QStringLiteral("55"));
    EXPECT_EQ(r.digitoChaveAcesso, QStringLiteral("4"));
    EXPECT_EQ(r.protocolo, QStringLiteral("135250000012345"));
    EXPECT_EQ(r.destinatariosEmail, QStringLiteral("x@y.com"));
    EXPECT_EQ(r.dataAutorizacao, QStringLiteral("07/05/2025 10:20:30"));
    EXPECT_EQ(r.numero_documento, QStringLiteral("1234"));
    EXPECT_TRUE(r.protocoloCancelamento.isEmpty());
    // The XML is cut from its opening tag to its closing tag, so the digits before it and the tail
    // after it are dropped.
    EXPECT_EQ(r.xmlDestinatario, QStringLiteral("<nfeProc>…</nfeProc>"));

    const QString chaveNormal = QStringLiteral("42250511222333000181550010000012341000012344");
    struct Caso {
        QString palavra;
        QString motivo;
        const char* letra;
    };
    // The word alone does not decide the letter; the reason can override it. A rejection whose
    // reason says the use was authorised, or an authorisation whose reason says duplicate, goes
    // back to processing (P). Case is ignored, as "cancelada" shows, and RECEBIDA passes through
    // unchanged.
    const std::vector<Caso> casos{
        {QStringLiteral("REJEITADA"), QStringLiteral("Rejeicao: Autorizado o uso"), "P"},
        {QStringLiteral("REJEITADA"), QStringLiteral("Rejeicao: CNPJ invalido"), "D"},
        {QStringLiteral("AUTORIZADA"), QStringLiteral("Rejeicao: Duplicidade de NF-e"), "P"},
        {QStringLiteral("RECEBIDA"), QStringLiteral("Lote recebido"), "RECEBIDA"},
        {QStringLiteral("cancelada"), QStringLiteral("Cancelamento homologado"), "C"},
        {QStringLiteral("DENEGADA"), QStringLiteral("Uso denegado"), "G"},
        {QStringLiteral("ENVIADA"), QStringLiteral("Lote em processamento"), "P"},
    };
    for (const Caso& c : casos) {
        const QString linha = QStringLiteral("1|%1|100|%2|%3").arg(chaveNormal, c.motivo, c.palavra);
        EXPECT_EQ(LerRetornoConsulta(linha, 1, QStringLiteral("|")).situacao, QString::fromLatin1(c.letra))
            << linha.toStdString();
    }

    // Twelve fields and no delimiter after the last: it takes the rest.
    const core::TRetornoManager doze = LerRetornoConsulta(
        QStringLiteral("1;%1;100;ok;AUTORIZADA;S;;;;10;1;999 resto").arg(chaveNormal), 1, QStringLiteral(";"));
    EXPECT_EQ(doze.protocoloCancelamento, QStringLiteral("999 resto"));
    EXPECT_TRUE(doze.xmlDestinatario.isEmpty());
    // A line that stops at the ninth field is accepted, and the fields after it stay empty instead
    // of raising.
    const core::TRetornoManager curta =
        LerRetornoConsulta(QStringLiteral("1|%1|100|ok|AUTORIZADA|S|||07/05/2025").arg(chaveNormal), 1, QStringLiteral("|"));
    EXPECT_EQ(curta.dataAutorizacao, QStringLiteral("07/05/2025"));
    EXPECT_TRUE(curta.numero_documento.isEmpty() && curta.serie_documento.isEmpty());
    EXPECT_FALSE(curta.EPEC);
    // On the MDF-e tab the line has two more fields after the twelfth: the thirteenth holds the
    // closing date and the fourteenth the closing protocol, here 9. The one-letter key also shows
    // that a key too short to take apart raises nothing.
    const core::TRetornoManager mdfe = LerRetornoConsulta(
        QStringLiteral("1|K|132|Encerrado|ENCERRADA|||||5|1||10/05/2025 08:00:00|9"), 1, QStringLiteral("|"),
        AbaManager::MDFe);
    EXPECT_EQ(mdfe.situacao, QStringLiteral("E"));
    EXPECT_EQ(mdfe.protocoloEncerramento, QStringLiteral("9"));
    EXPECT_EQ(LerRetornoConsulta(QStringLiteral("1|K|100|x|REGISTRADA"), 1, QStringLiteral("|"), AbaManager::NFSe)
                  .descricaoSituacao,
              QStringLiteral("REGISTRADA"))
        << "the NFS-e keeps the server's word";
    EXPECT_THROW(LerRetornoConsulta(kLinhaAutorizada, 1, QString()), std::runtime_error);
}

TEST(ManagerCliente, ADocumentInContingencyStaysInProcessing)
{
    const QString linha = QStringLiteral("|42250511222333000181550010000012345000012344|999|Registrada|REGISTRADA");
    EXPECT_TRUE(EmContingencia(QStringLiteral("FS-DA"), linha));
    // The word REGISTRADA is not enough for FS-DA when the line carries code 100.
    EXPECT_FALSE(EmContingencia(QStringLiteral("FS-DA"), QStringLiteral("x|REGISTRADA|100")));
    EXPECT_FALSE(EmContingencia(QStringLiteral("Normal"), linha));
    EXPECT_TRUE(EmContingencia(QStringLiteral("EPEC"), QStringLiteral("EPEC|124|Enviada")));
    EXPECT_TRUE(EmContingencia(QStringLiteral("DPEC"), QStringLiteral("dpec 124 recebido")));
    EXPECT_TRUE(EmContingencia(QStringLiteral("CONTINGENCIA"), QStringLiteral("registrada")));

    core::TRetornoManager r = LerRetornoConsulta(linha, 1, QStringLiteral("|"));
    EXPECT_EQ(r.situacao, QStringLiteral("REGISTRADA"));
    // The rules change the record in place. They need the verdict drawn from the raw line, so that
    // is worked out first and passed in; REGISTRADA then becomes P.
    AplicaRegrasContingencia(r, QStringLiteral("FS-DA"), EmContingencia(QStringLiteral("FS-DA"), linha));
    EXPECT_EQ(r.situacao, QStringLiteral("P"));
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("999"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("NFe emitida em Contingência FS-DA"));
    EXPECT_EQ(r.descricaoSituacao, QStringLiteral("Processamento"));
    EXPECT_EQ(r.descricaoFormaEmissao, QStringLiteral("FS-DA"));

    core::TRetornoManager epec;
    epec.EPEC = true;
    epec.codigoRetorno = QStringLiteral("468");
    epec.descricaoRetorno = QStringLiteral("Rejeicao: EPEC");
    // With the verdict false, the situation is not forced to processing here; what changes is the
    // reason, which now ends by asking for the note to be sent again.
    AplicaRegrasContingencia(epec, QStringLiteral("EPEC"), false);
    EXPECT_TRUE(epec.descricaoRetorno.endsWith(QStringLiteral("Realize a Trasmissão da NFe Novamente.")));
    // The same record is used again, and its earlier text is replaced, not extended.
    AplicaRegrasContingencia(epec, QStringLiteral("CONTINGENCIA"), true);
    EXPECT_EQ(epec.descricaoRetorno, QStringLiteral("MDFe emitido em Contingência"));
}

} // namespace
} // namespace ne::edoc
