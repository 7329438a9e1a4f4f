// The demo's document models: a report template of the commitment term over
// the load lists, a service contract (.docx) and a declaration (.odt) of the
// CT-e being printed. Their files are binary, which the SQL of the demo
// scripts cannot carry, so a demo procedure writes them.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/server_registry.h"
#include "platform/office/zip_package.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace ne::server {
namespace {

using Entradas = ne::office::ZipEntries;

// Text as XML character data: the placeholders' angle brackets escaped, as
// a word processor writes them.
QByteArray Escapa(QByteArray texto) {
    // The ampersand has to be replaced first, or the ones brought in by "&lt;" and "&gt;" would be
    // escaped again. "<<EMPRESA>>" becomes "&lt;&lt;EMPRESA&gt;&gt;". The text is taken by value,
    // so replacing in place leaves the caller's copy alone.
    return texto.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
}

// Builds one paragraph with a single run, so a placeholder is never split between runs. The text
// is escaped here; callers pass it plain, since text escaped beforehand would show its entities in
// the document.
QByteArray ParagrafoDocx(const QByteArray& texto, bool negrito = false) {
    // The run properties have to stand before the text element in WordprocessingML.
    // xml:space="preserve" keeps spaces at either end of the text, which a reader may otherwise
    // drop.
    return "<w:p><w:r>" + QByteArray(negrito ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" +
           Escapa(texto) + "</w:t></w:r></w:p>";
}

// The OpenDocument counterpart of ParagrafoDocx, without formatting. It also escapes its text, so
// callers pass the placeholders with plain angle brackets.
QByteArray ParagrafoOdt(const QByteArray& texto) { return "<text:p>" + Escapa(texto) + "</text:p>"; }

// Puts together the parts of a small .docx in memory; ZipPackage later makes the file of them. The
// result depends on nothing outside the function, so Versao can build the same parts again to
// fingerprint them.
Entradas ContratoDocx() {
    // The literals go into the part byte for byte, so this source has to stay UTF-8 to match the
    // encoding the XML declaration names. DATA_EMISSAO is used twice, so whatever fills the model
    // has to replace each occurrence.
    const QByteArray corpo =
        ParagrafoDocx("CONTRATO DE PRESTAÇÃO DE SERVIÇO DE TRANSPORTE", true) +
        ParagrafoDocx("Contratante: <<EMPRESA>>, CNPJ <<CNPJ_EMPRESA>>.") +
        ParagrafoDocx("Contratado: <<SUBCONTRATADO>>.") +
        ParagrafoDocx("Objeto: o transporte da carga do CT-e <<NUMERO_CTE>> série <<SERIE>>, chave <<CHAVE_ACESSO>>, "
                      "emitido em <<DATA_EMISSAO>>.") +
        ParagrafoDocx("Valor do frete: R$ <<VALOR_FRETE>>.") + ParagrafoDocx("Data: <<DATA_EMISSAO>>.");
    // These three parts are what a word processor needs to open the file: the content types, the
    // package relationship and the document. The path word/document.xml appears in the override,
    // in the relationship's target and as the entry's name, and the three have to change together.
    return Entradas{
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
        {"word/document.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
             corpo + "</w:body></w:document>"},
    };
}

// Puts together the parts of a small .odt, with the same kind of placeholders as the contract.
// Here too the parts are built afresh on each call.
Entradas DeclaracaoOdt() {
    // These attributes are shared by the root elements of content.xml and styles.xml. Each piece
    // but the last ends in a space, which keeps the attributes apart once the literals are joined.
    const QByteArray ns = R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
                          R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
                          R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2")";
    const QByteArray corpo = ParagrafoOdt("DECLARAÇÃO") +
                             ParagrafoOdt("Declaramos, para os devidos fins, que <<TOMADOR>> é o tomador do serviço de "
                                          "transporte do CT-e <<NUMERO_CTE>> série <<SERIE>>, emitido por <<EMPRESA>> em "
                                          "<<DATA_EMISSAO>>.") +
                             ParagrafoOdt("Data: <<DATA_EMISSAO>>.");
    // OpenDocument expects the mimetype entry first in the package, so its place in this list
    // matters. The manifest names content.xml and styles.xml; a part added here needs its own
    // file-entry there, and the media type of "/" has to agree with the mimetype entry.
    return Entradas{
        {"mimetype", "application/vnd.oasis.opendocument.text"},
        {"META-INF/manifest.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/><manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/></manifest:manifest>)"},
        {"content.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content " + ns +
                            "><office:body><office:text>" + corpo +
                            "</office:text></office:body></office:document-content>"},
        {"styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles " + ns +
                           "><office:master-styles/></office:document-styles>"},
    };
}

// The commitment term: each load list given, with its vehicle, and the
// notes it carries.
const char* const kTermoCompromisso = R"(<relatorio titulo="Termo de Compromisso">
  <pagina papel="A4" orientacao="retrato" margens="15 15 15 15"/>
  <banda tipo="titulo" altura="26">
    <texto x="0" y="0" largura="180" altura="8" fonte="14" negrito="1" alinhamento="centro">TERMO DE COMPROMISSO</texto>
    <texto x="0" y="10" largura="180" altura="14" quebra="1">O transportador abaixo se compromete a entregar as mercadorias das notas fiscais listadas, nas condições em que as recebeu, mantendo a carga lacrada e refrigerada durante todo o percurso.</texto>
  </banda>
  <banda tipo="detalhe" altura="8">
    <texto x="0" y="1" largura="25" altura="6" negrito="1">Romaneio</texto>
    <campo x="25" y="1" largura="25" altura="6" campo="ROMANEIO" negrito="1"/>
    <texto x="55" y="1" largura="15" altura="6">Placa</texto>
    <campo x="70" y="1" largura="25" altura="6" campo="PLACA_VEICULO"/>
    <campo x="95" y="1" largura="10" altura="6" campo="UF_PLACA"/>
    <texto x="110" y="1" largura="15" altura="6">Data</texto>
    <campo x="125" y="1" largura="30" altura="6" campo="DATA" formato="dd/mm/yyyy"/>
    <sub-relatorio dados="NOTAS">
      <banda tipo="titulo" altura="6">
        <texto x="10" y="0" largura="25" altura="5" negrito="1">Nota</texto>
        <texto x="35" y="0" largura="100" altura="5" negrito="1">Cliente</texto>
        <texto x="135" y="0" largura="40" altura="5" negrito="1" alinhamento="direita">Valor</texto>
      </banda>
      <banda tipo="detalhe" altura="5">
        <campo x="10" y="0" largura="25" altura="5" campo="NOTA_SAIDA"/>
        <campo x="35" y="0" largura="100" altura="5" campo="RAZAO_SOCIAL"/>
        <campo x="135" y="0" largura="40" altura="5" campo="VALOR_TOTAL" formato="#,##0.00" alinhamento="direita"/>
      </banda>
    </sub-relatorio>
  </banda>
  <banda tipo="sumario" altura="30">
    <linha x="20" y="22" largura="70" altura="1"/>
    <texto x="20" y="24" largura="70" altura="5" alinhamento="centro">Transportador</texto>
    <linha x="100" y="22" largura="70" altura="1"/>
    <texto x="100" y="24" largura="70" altura="5" alinhamento="centro">Expedição</texto>
  </banda>
  <banda tipo="rodape" altura="6">
    <sistema x="0" y="0" largura="60" altura="5" tipo="data-hora" fonte="8"/>
    <sistema x="120" y="0" largura="60" altura="5" tipo="pagina-de" fonte="8" alinhamento="direita"/>
  </banda>
</relatorio>)";

// Stores one model as a new row. It is a plain insert: writing an id a second time breaks the
// primary key of VORNA.MODELO_DOCUMENTO. It does not commit, so the row shares the fate of the
// transaction it is written in.
void GravaModelo(ne::data::Database& db, int id, const QString& descricao, const QString& tipo, const QString& arquivo,
                 const QByteArray& modelo) {
    ne::data::Params params;
    params.CreateParam(ne::data::ftInteger, QStringLiteral("ID")).SetValue(id);
    params.CreateParam(ne::data::ftString, QStringLiteral("DESCRICAO")).SetValue(descricao);
    params.CreateParam(ne::data::ftString, QStringLiteral("TIPO")).SetValue(tipo);
    params.CreateParam(ne::data::ftString, QStringLiteral("ARQUIVO")).SetValue(arquivo);
    // Report templates and zipped documents both pass through this blob parameter, so the bytes
    // arrive unchanged whatever they contain. The folder number 30, by contrast, is fixed in the
    // statement and is the same for every model written here.
    params.CreateParam(ne::data::ftBlob, QStringLiteral("MODELO")).SetValue(modelo);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, "
                              "MODELO, ID_GRUPO_DOCUMENTO_PASTA) VALUES (:ID, :DESCRICAO, :TIPO, :ARQUIVO, :MODELO, 30)"),
               params);
}

// A fingerprint of what the files hold: the demo script passes it, so a
// demo database made from older files is not taken for a current one.
QString Versao() {
    // Called while the static registrar at the end is being constructed. That works because
    // kTermoCompromisso is a constant pointer to a literal and the two documents are built on the
    // call, so no other static object has to exist first.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(kTermoCompromisso));
    // The parts are hashed before zipping, so the fingerprint follows their content and not how
    // ZipPackage packs them. Ids, descriptions and file names given to GravaModelo are not part of
    // it.
    for (const Entradas& entradas : {ContratoDocx(), DeclaracaoOdt()})
        for (const auto& [nome, dados] : entradas) {
            // The entry's name goes in along with its data, so renaming a part changes the
            // fingerprint even when its content stays the same.
            hash.addData(nome.toUtf8());
            hash.addData(dados);
        }
    // Twelve hex digits are the first six bytes of the hash. They contain no quote, so the text
    // can be placed between quotes in the demo statement as it is.
    return QString::fromLatin1(hash.result().toHex().left(12));
}

// VORNA.PKG_DEMO.GRAVA_MODELOS_DOCUMENTO(version): the files of the demo's models.
const PackageRegistrar kModelosDemo([](ne::data::ServerRegistry& registry) {
    // Registering only stores the procedure; the models are written when the demo statement calls
    // it. The body does not read P_VERSAO: the parameter is there so that the statement's text
    // carries the fingerprint and changes with the files.
    registry.AddProcedure(
        QStringLiteral("VORNA.PKG_DEMO.GRAVA_MODELOS_DOCUMENTO"),
        [](ne::data::ServerCall& call) {
        ne::data::Database& db = call.Db();
        // The report model is stored as the XML template itself, not zipped and not as a PDF,
        // although its file name ends in .pdf. It carries type R, while the two word-processor
        // files carry type D.
        GravaModelo(db, 9001, QStringLiteral("Termo de Compromisso"), QStringLiteral("R"), QStringLiteral("termo_compromisso.pdf"),
                    QByteArray(kTermoCompromisso));
        // ZipPackage turns the list of parts into the bytes of the finished .docx, which are what
        // the row holds.
        GravaModelo(db, 9002, QStringLiteral("Contrato Prestação Serviço"), QStringLiteral("D"),
                    QStringLiteral("contrato.docx"), ne::office::ZipPackage(ContratoDocx()));
        // The same path serves the .odt; the file name's extension is what tells the two type D
        // rows' formats apart.
        GravaModelo(db, 9003, QStringLiteral("Declaração do Tomador"), QStringLiteral("D"), QStringLiteral("declaracao.odt"),
                    ne::office::ZipPackage(DeclaracaoOdt()));
        },
        {{QStringLiteral("P_VERSAO"), ne::data::ftString, ne::data::ptInput}});
});

// After the models' tables and groups (modelo_documento_vorna.cpp, order 5).
const SchemaRegistrar kArquivosModelosDemo({
    QStringLiteral("VORNA"),
    6,
    {},
    {},
    {QStringLiteral("BEGIN VORNA.PKG_DEMO.GRAVA_MODELOS_DOCUMENTO('%1'); END;").arg(Versao())},
});

} // namespace
} // namespace ne::server
