#include "edoc/nativo/escritor_mdfe.h"

#include "edoc/nativo/escritor_nfe.h"
#include "edoc/nativo/esquemas.h"
#include "platform/net/client_certificate.h"
#include "platform/net/xml_signature.h"
#include "platform/util/settings.h"

#include <QHash>
#include <QSet>


#include <pugixml.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <sstream>

namespace ne::edoc::nativo {
namespace {

const char* const kNamespaceMDFe = "http://www.portalfiscal.inf.br/mdfe";
const QString kRegistroPrincipal = QStringLiteral("envimdfe");

[[noreturn]] void RecusaMDFe(const QString& mensagem)
{
    throw ErroMDFe(mensagem.toStdString());
}

[[noreturn]] void RecusaLinhaMDFe(const QString& mensagem, int linha)
{
    RecusaMDFe(QStringLiteral("%1 (linha %2)").arg(mensagem).arg(linha));
}

// ---- the text's records -----------------------------------------------------

struct CampoMDFe {
    QString nome;
    QString valor;
    int linha = 0;
};

struct RegistroMDFe {
    QString nome;  // lower case
    int linha = 0;
    std::vector<CampoMDFe> campos;
    std::vector<RegistroMDFe*> filhos;
    bool usado = false;  // a top-level record already placed in the manifest

    const CampoMDFe* Campo(const QString& nomeCampo) const
    {
        for (const CampoMDFe& c : campos)
            if (c.nome.compare(nomeCampo, Qt::CaseInsensitive) == 0)
                return c.valor.isEmpty() ? nullptr : &c;
        return nullptr;
    }
};

struct TextoMDFe {
    std::deque<RegistroMDFe> registros;  // stable addresses for the nesting
    std::vector<RegistroMDFe*> topo;
    RegistroMDFe* principal = nullptr;
};

bool ComecaCom(const QString& linha, const char* prefixo)
{
    return linha.startsWith(QLatin1String(prefixo), Qt::CaseInsensitive);
}

TextoMDFe LeTextoMDFe(const QStringList& linhas)
{
    TextoMDFe texto;
    std::vector<RegistroMDFe*> abertos;
    for (int i = 0; i < linhas.size(); ++i) {
        const QString linha = linhas[i].trimmed();
        const int numero = i + 1;
        if (linha.isEmpty())
            continue;
        const int igual = linha.indexOf(u'=');
        if (igual < 0 && ComecaCom(linha, "incluir")) {
            RegistroMDFe& r = texto.registros.emplace_back();
            r.nome = linha.mid(7).toLower();
            r.linha = numero;
            if (abertos.empty())
                texto.topo.push_back(&r);
            else
                abertos.back()->filhos.push_back(&r);
            abertos.push_back(&r);
        } else if (igual < 0 && ComecaCom(linha, "salvar")) {
            if (abertos.empty() || abertos.back()->nome != linha.mid(6).toLower())
                RecusaLinhaMDFe(QStringLiteral("TX2 do MDF-e inválido: \"%1\" sem o registro aberto").arg(linha), numero);
            abertos.pop_back();
        } else if (igual > 0 && !abertos.empty()) {
            abertos.back()->campos.push_back({linha.left(igual).trimmed(), linha.mid(igual + 1), numero});
        } else if (!(igual > 0 && linha.left(igual).compare(QLatin1String("Formato"), Qt::CaseInsensitive) == 0)) {
            RecusaLinhaMDFe(QStringLiteral("TX2 do MDF-e inválido: \"%1\" fora de um registro").arg(linha), numero);
        }
    }
    if (!abertos.empty())
        RecusaLinhaMDFe(QStringLiteral("TX2 do MDF-e inválido: o registro %1 não foi salvo").arg(abertos.back()->nome),
                        abertos.back()->linha);
    for (RegistroMDFe* r : texto.topo)
        if (r->nome == kRegistroPrincipal) {
            if (texto.principal)
                RecusaLinhaMDFe(QStringLiteral("TX2 do MDF-e inválido: um só registro enviMDFe é esperado"), r->linha);
            texto.principal = r;
        }
    if (!texto.principal)
        RecusaMDFe(QStringLiteral("TX2 do MDF-e inválido: falta o registro enviMDFe."));
    return texto;
}

// ---- the layout ---------------------------------------------------------------

// An element of the manifest: a leaf (its TX2 field; "@name" an attribute),
// a group, or a group repeated once per TX2 record of `registro` (no tag:
// the record's leaves go straight into the parent).
struct No {
    QString tag;
    QString campo;
    QString registro;
    std::vector<No> filhos;
};

No F(const char* tag, const char* campo)
{
    return {QString::fromLatin1(tag), QString::fromLatin1(campo), {}, {}};
}
No G(const char* tag, std::vector<No> filhos)
{
    return {QString::fromLatin1(tag), {}, {}, std::move(filhos)};
}
No R(const char* registro, const char* tag, std::vector<No> filhos)
{
    return {QString::fromLatin1(tag), {}, QString::fromLatin1(registro).toLower(), std::move(filhos)};
}

std::vector<No> Proprietario(const char* cpf, const char* cnpj, const char* rntrc, const char* nome, const char* ie,
                             const char* uf, const char* tipo)
{
    return {F("CPF", cpf), F("CNPJ", cnpj), F("RNTRC", rntrc), F("xNome", nome), F("IE", ie), F("UF", uf),
            F("tpProp", tipo)};
}

// The MDF-e 3.00 in the schema's order, with the builder's field names.
No LeiauteMDFe()
{
    No rodo = R("Rodo", "rodo",
                {G("infANTT",
                   {F("RNTRC", "RNTRC_rodo_2"),
                    R("infCIOT", "infCIOT", {F("CIOT", "CIOT_rodo_3"), F("CNPJ", "CNPJ_rodo_161")}),
                    G("valePed",
                      {R("disp", "disp",
                         {F("CNPJForn", "CNPJForn_rodo_25"), F("CNPJPg", "CNPJPg_rodo_26"),
                          F("nCompra", "nCompra_rodo_27"), F("vValePed", "vValePed_rodo_71"),
                          F("tpValePed", "tpValePed_rodo_212")}),
                       F("categCombVeic", "CATEGCOMBVEIC_RODO_213")}),
                    R("infContratante", "infContratante",
                      {F("xNome", "xNome_210"), F("CPF", "CPF_rodo_172"), F("CNPJ", "CNPJ_rodo_173"),
                       F("idEstrangeiro", "idEstrangeiro_211"),
                       G("infContrato", {F("NroContrato", "NroContrato_219"), F("vContratoGlobal", "vContratoGlobal_220")})}),
                    R("infPag", "infPag",
                      {F("xNome", "xnome_185"), F("CPF", "CPF_186"), F("CNPJ", "CNPJ_187"),
                       F("idEstrangeiro", "idEstrangeiro_188"),
                       R("Comp", "Comp", {F("tpComp", "tpComp_194"), F("vComp", "vComp_195"), F("xComp", "xComp_196")}),
                       F("vContrato", "vContrato_189"), F("indAltoDesemp", "indAltoDesemp_214"),
                       F("indPag", "indPag_190"), F("vAdiant", "vAdiant_216"),
                       F("indAntecipaAdiant", "indAntecipaAdiant_217"),
                       R("infPrazo", "infPrazo",
                         {F("nParcela", "nParcela_197"), F("dVenc", "dVenc_198"), F("vParcela", "vParcela_199")}),
                       F("tpAntecip", "tpAntecip_218"),
                       G("infBanc", {F("codBanco", "codBanco_191"), F("codAgencia", "codAgencia_192"),
                                     F("CNPJIPEF", "CNPJIPEF_193"), F("PIX", "PIX_215")})})}),
                 G("veicTracao",
                   {F("cInt", "cInt_rodo_5"), F("placa", "placa_rodo_6"), F("tara", "tara_rodo_7"),
                    F("capKG", "capKG_rodo_8"), F("capM3", "capM3_rodo_9"),
                    G("prop", Proprietario("CPF_rodo_28", "CNPJ_rodo_29", "RNTRC_rodo_11", "xNome_rodo_30",
                                           "IE_rodo_31", "UF_rodo_32", "tpProp_33")),
                    R("condutor", "condutor", {F("xNome", "xNome_rodo_13"), F("CPF", "CPF_rodo_14")}),
                    F("tpRod", "tpRod_rodo_34"), F("tpCar", "tpCar_rodo_35"), F("UF", "UF_rodo_36")}),
                 R("veicReboque", "veicReboque",
                   {F("cInt", "cInt_rodo_16"), F("placa", "placa_rodo_17"), F("tara", "tara_rodo_18"),
                    F("capKG", "capKG_rodo_19"), F("capM3", "capM3_rodo_20"),
                    G("prop", Proprietario("CPF_rodo_37", "CNPJ_rodo_38", "RNTRC_rodo_22", "xNome_rodo_39",
                                           "IE_rodo_40", "UF_rodo_41", "tpProp_42")),
                    F("tpCar", "tpCar_rodo_43"), F("UF", "UF_rodo_44")})});
    No infMDFe = G(
        "infMDFe",
        {F("@versao", "versao_2"), F("@Id", "id_3"),
         G("ide", {F("cUF", "cUF_5"), F("tpAmb", "tpAmb_6"), F("tpEmit", "tpEmit_7"), F("tpTransp", "tpTransp_20"),
                   F("mod", "mod_8"), F("serie", "serie_9"), F("nMDF", "nMDF_10"), F("cMDF", "cMDF_11"),
                   F("cDV", "cDV_12"), F("modal", "modal_13"), F("dhEmi", "dhEmi_14"), F("tpEmis", "tpEmis_15"),
                   F("procEmi", "procEmi_16"), F("verProc", "verProc_17"), F("UFIni", "UFIni_18"),
                   F("UFFim", "UFFim_19"),
                   R("infMunCarrega", "infMunCarrega",
                     {F("cMunCarrega", "cMunCarrega_21"), F("xMunCarrega", "xMunCarrega_22")}),
                   R("infPercurso", "infPercurso", {F("UFPer", "UFPer_24")})}),
         G("emit", {F("CNPJ", "CNPJ_26"), F("IE", "IE_27"), F("xNome", "xNome_28"), F("xFant", "xFant_29"),
                    G("enderEmit", {F("xLgr", "xLgr_31"), F("nro", "nro_32"), F("xCpl", "xCpl_33"),
                                    F("xBairro", "xBairro_34"), F("cMun", "cMun_35"), F("xMun", "xMun_36"),
                                    F("CEP", "CEP_37"), F("UF", "UF_38"), F("fone", "fone_39"),
                                    F("email", "email_40")})}),
         G("infModal", {F("@versaoModal", "versaoModal_42"), rodo}),
         // Documents without a key (CT, NF) are not part of 3.00: written
         // where they were, they are refused by the schema, naming their line.
         G("infDoc",
           {R("infMunDescarga", "infMunDescarga",
              {F("cMunDescarga", "cMunDescarga_46"), F("xMunDescarga", "xMunDescarga_47"),
               R("infCTe", "infCTe", {F("chCTe", "chCTe_49")}),
               R("infCT", "infCT", {F("nCT", "nCT_52"), F("serie", "serie_53"), F("dEmi", "dEmi_55"),
                                    F("vCarga", "vCarga_56")}),
               R("infNFe", "infNFe", {F("chNFe", "chNFe_58"), F("SegCodBarra", "SegCodBarra_59")}),
               R("infNF", "infNF", {F("CNPJ", "CNPJ_61"), F("UF", "UF_62"), F("nNF", "nNF_63"), F("serie", "serie_64"),
                                    F("dEmi", "dEmi_65"), F("vNF", "vNF_66"), F("PIN", "PIN_67")})})}),
         R("seg", "seg",
           {G("infResp", {F("respSeg", "respSeg_153"), F("CNPJ", "CNPJ_154")}),
            G("infSeg", {F("xSeg", "xSeg_156"), F("CNPJ", "CNPJ_157")}), F("nApol", "nApol_158"),
            R("nAver", "", {F("nAver", "nAver_159")})}),
         G("prodPred", {F("tpCarga", "tpCarga_200"), F("xProd", "xProd_201"), F("cEAN", "cEAN_202"),
                        F("NCM", "NCM_203"),
                        G("infLotacao", {G("infLocalCarrega", {F("CEP", "CEP_204")}),
                                         G("infLocalDescarrega", {F("CEP", "CEP_207")})})}),
         G("tot", {F("qCTe", "qCTe_69"), F("qCT", "qCT_70"), F("qNFe", "qNFe_71"), F("qNF", "qNF_72"),
                   F("vCarga", "vCarga_73"), F("cUnid", "cUnid_74"), F("qCarga", "qCarga_75")}),
         R("lacres", "lacres", {F("nLacre", "nLacre_77")}),
         G("infAdic", {F("infAdFisco", "infAdFisco_79"), F("infCpl", "infCpl_80")}),
         G("infRespTec", {F("CNPJ", "CNPJ_179"), F("xContato", "XCONTATO_180"), F("email", "EMAIL_181"),
                          F("fone", "FONE_182"), F("idCSRT", "idCSRT_183"), F("hashCSRT", "hashCSRT_184")})});
    return infMDFe;
}

// The fields each record may carry, by record (lower case); the lot lines
// of the main record are the batch's, not the manifest's.
using CamposPorRegistro = QHash<QString, QSet<QString>>;

void ColheCampos(const No& no, const QString& registro, CamposPorRegistro& campos)
{
    const QString dono = no.registro.isEmpty() ? registro : no.registro;
    if (!no.campo.isEmpty())
        campos[dono].insert(no.campo.toLower());
    if (!no.registro.isEmpty())
        campos[dono];
    for (const No& f : no.filhos)
        ColheCampos(f, dono, campos);
}

struct Leiaute {
    No raiz = LeiauteMDFe();
    CamposPorRegistro campos;
    Leiaute()
    {
        ColheCampos(raiz, kRegistroPrincipal, campos);
        campos[kRegistroPrincipal] << QStringLiteral("idlote") << QStringLiteral("versao");
    }
};

const Leiaute& LeiauteDoMDFe()
{
    static const Leiaute leiaute;
    return leiaute;
}

void ConfereCampos(const TextoMDFe& texto, const CamposPorRegistro& conhecidos)
{
    for (const RegistroMDFe& r : texto.registros) {
        const auto campos = conhecidos.constFind(r.nome);
        if (campos == conhecidos.constEnd())
            RecusaLinhaMDFe(QStringLiteral("Registro TX2 não reconhecido: %1").arg(r.nome), r.linha);
        for (const CampoMDFe& c : r.campos)
            if (!campos->contains(c.nome.toLower()))
                RecusaLinhaMDFe(QStringLiteral("Campo TX2 não reconhecido: %1").arg(c.nome), c.linha);
    }
}

// ---- writing --------------------------------------------------------------------

class Escrita {
public:
    explicit Escrita(TextoMDFe& texto) : texto_(texto) {}
    std::vector<int> linhas;  // per element, in document order

    void Escreve(pugi::xml_node pai, const No& no, const RegistroMDFe& contexto)
    {
        if (!no.campo.isEmpty()) {
            const CampoMDFe* campo = contexto.Campo(no.campo);
            if (!campo)
                return;
            const QByteArray valor = campo->valor.toUtf8();
            if (no.tag.startsWith(u'@')) {
                pai.append_attribute(no.tag.mid(1).toLatin1().constData()) = valor.constData();
            } else {
                pai.append_child(no.tag.toLatin1().constData()).text().set(valor.constData());
                linhas.push_back(campo->linha);
            }
            return;
        }
        if (no.registro.isEmpty()) {
            Grupo(pai, no, contexto);
            return;
        }
        for (const RegistroMDFe* r : Registros(no.registro, contexto)) {
            if (no.tag.isEmpty())
                for (const No& f : no.filhos)
                    Escreve(pai, f, *r);
            else
                Grupo(pai, no, *r);
        }
    }

private:
    // A group that came out empty is left out.
    void Grupo(pugi::xml_node pai, const No& no, const RegistroMDFe& contexto)
    {
        const size_t marca = linhas.size();
        pugi::xml_node grupo = pai.append_child(no.tag.toLatin1().constData());
        linhas.push_back(contexto.linha);
        for (const No& f : no.filhos)
            Escreve(grupo, f, contexto);
        if (!grupo.first_child() && !grupo.first_attribute()) {
            pai.remove_child(grupo);
            linhas.resize(marca);
        }
    }

    // The records of the name nested in the context's; else those of the
    // text's top level, given whole to the first group that takes them (the
    // builder writes a payment's components and instalments after the
    // payments, for the first of them).
    std::vector<const RegistroMDFe*> Registros(const QString& nome, const RegistroMDFe& contexto)
    {
        std::vector<const RegistroMDFe*> achados;
        for (const RegistroMDFe* f : contexto.filhos)
            if (f->nome == nome)
                achados.push_back(f);
        if (!achados.empty())
            return achados;
        for (RegistroMDFe* r : texto_.topo)
            if (r->nome == nome && !r->usado) {
                r->usado = true;
                achados.push_back(r);
            }
        return achados;
    }

    TextoMDFe& texto_;
};

QString Preenche(const QString& valor, int largura)
{
    return valor.rightJustified(largura, u'0');
}

QString Valor(const RegistroMDFe& r, const char* campo)
{
    const CampoMDFe* c = r.Campo(QString::fromLatin1(campo));
    return c ? c->valor.trimmed() : QString();
}

// The key names the manifest's state, model, series, number, emission
// form, code and check digit; one that disagrees would be refused by SEFAZ.
QString ConfereChaveMDFe(const RegistroMDFe& m)
{
    const QString numero = Valor(m, "nMDF_10");
    const QString id = Valor(m, "id_3");
    const QString chave = id.mid(4);
    bool digitos = chave.size() == 44;
    for (const QChar c : chave)
        digitos = digitos && c.isDigit();
    if (!id.startsWith(QLatin1String("MDFe")) || !digitos)
        RecusaMDFe(QStringLiteral("Chave de acesso inválida no MDF-e %1: %2").arg(numero, id));
    if (DigitoVerificadorChave(chave.left(43)) != chave[43].digitValue())
        RecusaMDFe(QStringLiteral("Dígito verificador errado na chave de acesso do MDF-e %1: %2").arg(numero, chave));
    // A manifest issued offline must say so in its key, or SEFAZ refuses it
    // when it is finally sent: the clerk is told both forms.
    const QString forma = Valor(m, "tpEmis_15").trimmed();
    if (chave.mid(34, 1) != forma) {
        const auto descricao = [](const QString& tpEmis) {
            if (tpEmis == u"1")
                return QStringLiteral("1 (Normal)");
            if (tpEmis == u"2")
                return QStringLiteral("2 (Contingência)");
            if (tpEmis == u"3")
                return QStringLiteral("3 (NFF)");
            return tpEmis.isEmpty() ? QStringLiteral("(nenhuma)") : tpEmis;
        };
        RecusaMDFe(QStringLiteral("A chave de acesso do MDF-e %1 diz a forma de emissão %2 e o MDF-e é emitido em %3: %4")
                       .arg(numero, descricao(chave.mid(34, 1)), descricao(forma), chave));
    }
    const bool confere = chave.left(2) == Valor(m, "cUF_5") && chave.mid(20, 2) == Valor(m, "mod_8") &&
                         chave.mid(22, 3) == Preenche(Valor(m, "serie_9"), 3) &&
                         chave.mid(25, 9) == Preenche(numero, 9) && chave.mid(34, 1) == Valor(m, "tpEmis_15") &&
                         chave.mid(35, 8) == Preenche(Valor(m, "cMDF_11"), 8) && chave.mid(43, 1) == Valor(m, "cDV_12");
    if (!confere)
        RecusaMDFe(QStringLiteral("A chave de acesso do MDF-e %1 não confere com os seus dados: %2").arg(numero, chave));
    // SEFAZ refuses a key whose numeric code repeats the manifest's number.
    if (chave.mid(35, 8).toLongLong() == chave.mid(25, 9).toLongLong())
        RecusaMDFe(QStringLiteral("O código numérico da chave de acesso do MDF-e %1 repete o número do manifesto (%2): %3")
                       .arg(numero, chave.mid(35, 8), chave));
    return chave;
}

QByteArray TextoXml(const pugi::xml_node& no, unsigned int formato = pugi::format_raw)
{
    std::ostringstream saida;
    no.print(saida, "", formato | pugi::format_no_declaration);
    return QByteArray::fromStdString(saida.str());
}

} // namespace

QString UrlQrCodeMDFe()
{
    return InstallationSetting("NE_MDFE_URL_QRCODE", QStringLiteral("mdfe/url_qrcode"),
                               QStringLiteral("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode"));
}

QString AssinaturaChaveMDFe(const QString& chave, const net::ClientCertificate& certificado)
{
    try {
        return QString::fromLatin1(net::SignSha1RsaBase64(chave.toLatin1(), certificado));
    } catch (const std::exception&) {
        RecusaMDFe(QStringLiteral("Não foi possível assinar a chave do MDF-e em contingência com o certificado."));
    }
}

MDFeEscrito EscreveMDFe300(const QStringList& tx2, const net::ClientCertificate* assinaChave)
{
    const Leiaute& leiaute = LeiauteDoMDFe();
    TextoMDFe texto = LeTextoMDFe(tx2);
    ConfereCampos(texto, leiaute.campos);
    const RegistroMDFe& m = *texto.principal;
    MDFeEscrito mdfe;
    mdfe.chave = ConfereChaveMDFe(m);
    mdfe.numero = Valor(m, "nMDF_10");
    mdfe.ambiente = Valor(m, "tpAmb_6");
    mdfe.contingencia = Valor(m, "tpEmis_15") == u"2";

    pugi::xml_document doc;
    pugi::xml_node raiz = doc.append_child("MDFe");
    raiz.append_attribute("xmlns") = kNamespaceMDFe;
    Escrita escrita(texto);
    escrita.linhas.push_back(m.linha);
    escrita.Escreve(raiz, leiaute.raiz, m);

    QString qrCode = UrlQrCodeMDFe() + QStringLiteral("?chMDFe=") + mdfe.chave + QStringLiteral("&tpAmb=") + mdfe.ambiente;
    if (mdfe.contingencia) {
        if (!assinaChave)
            RecusaMDFe(QStringLiteral("Atenção! Informe o certificado digital da empresa para emitir o MDF-e em "
                                      "contingência."));
        qrCode += QStringLiteral("&sign=") + AssinaturaChaveMDFe(mdfe.chave, *assinaChave);
    }
    raiz.append_child("infMDFeSupl").append_child("qrCodMDFe").text().set(qrCode.toUtf8().constData());
    escrita.linhas.push_back(0);
    escrita.linhas.push_back(0);
    mdfe.linhas = std::move(escrita.linhas);
    mdfe.xml = TextoXml(raiz);
    return mdfe;
}

void AssinaMDFe(MDFeEscrito& mdfe, const net::ClientCertificate& certificado)
{
    mdfe.xml = net::SignEnveloped(mdfe.xml, "infMDFe", certificado);
}

namespace {

// Validates `xml` against `esquema`; a refusal is validated again as one
// element per line, so that libxml2's line names the element, and through it
// the TX2 line (`antes`: the elements of the manifest before the validated
// root). Most manifests pass: they are validated as written.
void ValidaComLinhas(const MDFeEscrito& mdfe, const EsquemaFiscal& esquema, const pugi::xml_node& raiz,
                     const QByteArray& xml, const char* nomeRaiz, int antes)
{
    if (!esquema.Valida(xml))
        return;
    const QByteArray linhaALinha = TextoXml(raiz, pugi::format_indent);
    const auto falha = esquema.Valida(linhaALinha);
    if (!falha)
        return;
    const QList<QByteArray> linhas = linhaALinha.split('\n');
    int indice = antes - 1;
    for (int i = 0; i < falha->linha && i < linhas.size(); ++i)
        if (!linhas[i].startsWith("</"))
            ++indice;
    const int linhaTx2 = indice >= 0 && size_t(indice) < mdfe.linhas.size() ? mdfe.linhas[size_t(indice)] : 0;
    const QString mensagem =
        QStringLiteral("Rejeição de esquema no MDF-e %1: %2: %3")
            .arg(mdfe.numero, falha->elemento.isEmpty() ? QString::fromLatin1(nomeRaiz) : falha->elemento, falha->motivo);
    if (linhaTx2 > 0)
        RecusaLinhaMDFe(mensagem, linhaTx2);
    RecusaMDFe(mensagem);
}

} // namespace

void ValidaMDFe300(const MDFeEscrito& mdfe)
{
    pugi::xml_document doc;
    doc.load_buffer(mdfe.xml.constData(), size_t(mdfe.xml.size()));
    const auto esquema = EsquemaFiscal::Carrega(kPacoteMDFe, QStringLiteral("mdfe_v3.00.xsd"));
    ValidaComLinhas(mdfe, *esquema, doc, mdfe.xml, "MDFe", 0);
    // The modal is left open by the manifest's schema: its own schema checks it.
    const pugi::xml_node rodo = doc.child("MDFe").child("infMDFe").child("infModal").child("rodo");
    if (!rodo)
        return;
    // The elements before rodo in document order map the modal's lines back.
    int antesDoRodo = 1;  // MDFe itself
    bool achou = false;
    std::function<void(const pugi::xml_node&)> conta = [&](const pugi::xml_node& n) {
        for (pugi::xml_node f = n.first_child(); f && !achou; f = f.next_sibling()) {
            if (f.type() != pugi::node_element)
                continue;
            if (f == rodo) {
                achou = true;
                return;
            }
            ++antesDoRodo;
            conta(f);
        }
    };
    conta(doc.child("MDFe"));
    pugi::xml_document modal;
    pugi::xml_node copia = modal.append_copy(rodo);
    copia.append_attribute("xmlns") = kNamespaceMDFe;
    const auto esquemaModal = EsquemaFiscal::Carrega(kPacoteMDFe, QStringLiteral("mdfeModalRodoviario_v3.00.xsd"));
    ValidaComLinhas(mdfe, *esquemaModal, modal, TextoXml(modal), "rodo", antesDoRodo);
}

} // namespace ne::edoc::nativo
