/*
 * Turns the TX2 text of one CT-e into its version 4.00 XML, signs it and checks it against the
 * schemas. The text is read into flat records; EscreveCTe400 picks the main one, checks its access
 * key and has each helper append its group to a pugixml tree in element order. While writing,
 * Valor notes the field it read and Folha pairs it with the leaf it wrote, through thread-local
 * state, so that a schema refusal in ValidaCTe400 can name the TX2 field and line. AssinaCTe needs
 * the XML and key that EscreveCTe400 left in the CTeEscrito. Refusals raised here are ErroCTe with
 * a text for the clerk.
 */
#include "edoc/cte/escritor_cte.h"

#include "edoc/cte/modos_cte.h"
#include "edoc/nativo/escritor_nfe.h"
#include "edoc/nativo/esquemas.h"
#include "platform/net/xml_signature.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace ne::edoc::cte {
namespace {

// Set on the root element and again on the lone rodo copy that ValidaCTe400 checks; pugixml treats
// xmlns as an ordinary attribute, so it has to be written by hand in both places.
const char* const kNamespaceCTe = "http://www.portalfiscal.inf.br/cte";
// The national portal's DACTE query, which the QR code opens.
const QString kUrlQrCode = QStringLiteral("https://dfe-portal.svrs.rs.gov.br/cte/qrCode");

// Declared noreturn because callers go on as if the bad case were gone: ConfereChave indexes the
// key right after refusing one of the wrong length.
[[noreturn]] void Recusa(const QString& mensagem)
{
    throw ErroCTe(mensagem.toStdString());
}

using Registros = std::vector<RegistroCTe>;

// While a CT-e is written: the field looked up last, and where the leaves'
// origins go. A leaf written with that field's value (or the value padded
// with zeros) came from it.
struct Consulta {
    // Empty while no lookup is waiting for its leaf.
    QString campo;
    QString valor;
    // Counted from 1; 0 when the record has no line for the field.
    int linha = 0;
};
// Per thread, so that CT-e written at the same time on two threads do not mix their origins. Valor
// sets it even though it is const.
thread_local Consulta ultimaConsulta;
// Points at the origins of the CTeEscrito being filled by EscreveCTe400 and is null at other
// times, when Folha records nothing.
thread_local std::vector<CTeEscrito::Origem>* origensEmEscrita = nullptr;

// True when the value is the looked-up one with nothing but zeros before it: "001" came from "1".
// The QR code text also ends in the value of tpAmb_17, read just before it, but what precedes is
// not zeros, so it gets no origin.
bool VeioDaConsulta(const QString& valor)
{
    const QString& lido = ultimaConsulta.valor;
    // The empty lookup is turned away first because every text ends with an empty one, and a
    // literal "0.00" would then be credited to a field that holds nothing.
    if (ultimaConsulta.campo.isEmpty() || lido.isEmpty() || !valor.endsWith(lido))
        return false;
    const QStringView antes = QStringView(valor).left(valor.size() - lido.size());
    return std::all_of(antes.begin(), antes.end(), [](QChar c) { return c == u'0'; });
}

// Appends <nome>valor</nome> when there is a value.
void Folha(pugi::xml_node pai, const char* nome, const QString& valor)
{
    // Missing and empty fields both end here, so optional leaves can be listed without a test. An
    // element the schema wants even when empty must not go through Folha.
    if (valor.isEmpty())
        return;
    // pugixml copies the text, so the temporary UTF-8 buffer need only last for this statement.
    pai.append_child(nome).text().set(valor.toUtf8().constData());
    if (origensEmEscrita && VeioDaConsulta(valor))
        origensEmEscrita->push_back({QString::fromLatin1(nome), QString::fromUtf8(pai.name()), ultimaConsulta.campo,
                                     ultimaConsulta.linha, valor});
    // One lookup serves one leaf. If it stayed, a later literal that happened to be equal would be
    // credited to this field.
    ultimaConsulta = {};
}

// Writes the leaves in the order of the list, which therefore has to be the order of the schema's
// sequence. Each field is looked up right before its leaf, which is what lets Folha tie the two
// together.
void Folhas(pugi::xml_node pai, const RegistroCTe& r, std::initializer_list<std::pair<const char*, const char*>> campos)
{
    for (const auto& [tag, campo] : campos)
        Folha(pai, tag, r.Valor(QString::fromLatin1(campo)));
}

// The documents' and parties' number: CNPJ, else CPF (a party without one
// keeps an empty CNPJ, which the schema allows).
void Documento(pugi::xml_node pai, const RegistroCTe& r, const char* cnpj, const char* cpf)
{
    // The CPF is used just when it is filled and the CNPJ is not; with both filled the CNPJ wins.
    // The CNPJ is appended directly because Folha would drop an empty one, and so it has no
    // recorded origin.
    const QString numeroCpf = r.Valor(QString::fromLatin1(cpf));
    if (!numeroCpf.isEmpty() && r.Valor(QString::fromLatin1(cnpj)).isEmpty())
        Folha(pai, "CPF", numeroCpf);
    else
        pai.append_child("CNPJ").text().set(r.Valor(QString::fromLatin1(cnpj)).toUtf8().constData());
}

// The TX2 names of one address, since each party has its own numbered fields. It is filled by
// position with plain strings, so two names swapped in a caller's list still compile and put a
// value under the wrong tag.
struct CamposEndereco {
    const char* xLgr;
    const char* nro;
    const char* xCpl;
    const char* xBairro;
    const char* cMun;
    const char* xMun;
    const char* cep;
    const char* uf;
    const char* cPais;
    const char* xPais;
};

// The address element is created even when none of its fields has a value; callers decide
// beforehand whether the party exists.
void Endereco(pugi::xml_node pai, const char* nome, const RegistroCTe& r, const CamposEndereco& c)
{
    pugi::xml_node e = pai.append_child(nome);
    Folhas(e, r, {{"xLgr", c.xLgr}, {"nro", c.nro}, {"xCpl", c.xCpl}, {"xBairro", c.xBairro}, {"cMun", c.cMun},
                  {"xMun", c.xMun}, {"CEP", c.cep}, {"UF", c.uf}, {"cPais", c.cPais}, {"xPais", c.xPais}});
}

// The pointers lead into the given vector and hold only while it is neither changed nor destroyed.
// Records come back in TX2 order, compared without regard to case, and an unknown name gives an
// empty list.
std::vector<const RegistroCTe*> DoTipo(const Registros& registros, const char* nome)
{
    std::vector<const RegistroCTe*> achados;
    for (const auto& r : registros)
        if (r.nome.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
            achados.push_back(&r);
    return achados;
}

// Pads on the left and never cuts: "12" at width 9 becomes "000000012", while a value already
// wider stays as it is and then fails the comparison with its fixed slice of the key.
QString Preenche(const QString& valor, int largura)
{
    return valor.rightJustified(largura, u'0');
}

// The key names the CT-e's state, model, series, number, emission form,
// code and check digit; a key that disagrees would be refused by SEFAZ.
QString ConfereChave(const RegistroCTe& m)
{
    const QString numero = m.Valor(QStringLiteral("nCT_12"));
    const QString id = m.Valor(QStringLiteral("id_3"));
    // Drops the "CTe" prefix of the Id, whose presence is tested further down.
    const QString chave = id.mid(3);
    // Length and digits are settled first, because everything after reads fixed positions up to
    // index 43.
    bool digitos = chave.size() == 44;
    for (const QChar c : chave)
        digitos = digitos && c.isDigit();
    if (!id.startsWith(QLatin1String("CTe")) || !digitos)
        Recusa(QStringLiteral("Chave de acesso inválida no CT-e %1: %2").arg(numero, id));
    // Recomputes the digit from the first 43; this proves the key consistent in itself, while the
    // comparison with cDV_16 below proves it agrees with the record.
    if (nativo::DigitoVerificadorChave(chave.left(43)) != chave[43].digitValue())
        Recusa(QStringLiteral("Dígito verificador errado na chave de acesso do CT-e %1: %2").arg(numero, chave));
    // The emission form is also part of the general comparison below. It is tested here first so
    // that the clerk reads both forms by name instead of only that the key does not match.
    const QString forma = m.Valor(QStringLiteral("tpEmis_15")).trimmed();
    if (chave.mid(34, 1) != forma)
        Recusa(QStringLiteral("A chave de acesso do CT-e %1 diz a forma de emissão %2 e o CT-e é emitido em %3: %4")
                   .arg(numero, nativo::DescricaoFormaEmissaoChave(chave.mid(34, 1)),
                        nativo::DescricaoFormaEmissaoChave(forma), chave));
    // Compared as numbers because the widths differ: the code "00001234" has 8 digits and the
    // number "000001234" has 9, yet both are 1234 and the key is refused.
    if (chave.mid(35, 8).toLongLong() == chave.mid(25, 9).toLongLong())
        Recusa(QStringLiteral("O código numérico da chave de acesso do CT-e %1 repete o número do CT-e (%2): %3")
                   .arg(numero, chave.mid(35, 8), chave));
    // Positions count from 0. With series 1 and number 1234 the key must hold "001" at 22 to 24
    // and "000001234" at 25 to 33, followed by the emission form at 34, the code at 35 to 42 and
    // the check digit at 43. The issuer's CNPJ and the year and month are not compared.
    const bool confere = chave.left(2) == m.Valor(QStringLiteral("cUF_5")) &&
                         chave.mid(20, 2) == m.Valor(QStringLiteral("mod_10")) &&
                         chave.mid(22, 3) == Preenche(m.Valor(QStringLiteral("serie_11")), 3) &&
                         chave.mid(25, 9) == Preenche(numero, 9) &&
                         chave.mid(34, 1) == m.Valor(QStringLiteral("tpEmis_15")) &&
                         chave.mid(35, 8) == Preenche(m.Valor(QStringLiteral("cCT_6")), 8) &&
                         chave.mid(43, 1) == m.Valor(QStringLiteral("cDV_16"));
    if (!confere)
        Recusa(QStringLiteral("A chave de acesso do CT-e %1 não confere com os seus dados: %2").arg(numero, chave));
    return chave;
}

// Identification of the CT-e. The taker comes between the general fields and the contingency pair,
// so the leaves are written in two lists around it.
void Ide(pugi::xml_node infCte, const RegistroCTe& m)
{
    pugi::xml_node ide = infCte.append_child("ide");
    Folhas(ide, m, {{"cUF", "cUF_5"}, {"cCT", "cCT_6"}, {"CFOP", "CFOP_7"}, {"natOp", "natOp_8"}, {"mod", "mod_10"},
                    {"serie", "serie_11"}, {"nCT", "nCT_12"}, {"dhEmi", "dhEmi_13"}, {"tpImp", "tpImp_14"},
                    {"tpEmis", "tpEmis_15"}, {"cDV", "cDV_16"}, {"tpAmb", "tpAmb_17"}, {"tpCTe", "tpCTE_18"},
                    {"procEmi", "procEmi_19"}, {"verProc", "verProc_20"}, {"cMunEnv", "cMunEnv_672"},
                    {"xMunEnv", "xMunEnv_673"}, {"UFEnv", "UFEnv_674"}, {"modal", "modal_25"},
                    {"tpServ", "tpServ_26"}, {"cMunIni", "cMunIni_27"}, {"xMunIni", "xMunIni_28"},
                    {"UFIni", "UFini_29"}, {"cMunFim", "cMunFim_30"}, {"xMunFim", "xMunFim_31"},
                    {"UFFim", "UFFim_32"}, {"retira", "retira_33"}, {"indIEToma", "indIEToma_1406"}});
    // A filled toma_38 means the taker is another party, written whole in toma4; otherwise toma3
    // carries just the code that points to one of the parties already in the CT-e.
    if (m.Tem(QStringLiteral("toma_38"))) {
        pugi::xml_node toma = ide.append_child("toma4");
        Folha(toma, "toma", m.Valor(QStringLiteral("toma_38")));
        Documento(toma, m, "cnpj_39", "cpf_40");
        Folhas(toma, m, {{"IE", "IE_41"}, {"xNome", "xNome_42"}, {"xFant", "xFant_43"}, {"fone", "fone_44"}});
        Endereco(toma, "enderToma", m,
                 {"xlgr_46", "nro_47", "xcpl_48", "xBairro_49", "cMun_50", "xMun_51", "cep_52", "uf_53", "cPais_54",
                  "xPais_55"});
        Folha(toma, "email", m.Valor(QStringLiteral("Email_601")));
    } else {
        Folha(ide.append_child("toma3"), "toma", m.Valor(QStringLiteral("toma_36")));
    }
    // Both are skipped when empty, so a CT-e without contingency data gets neither.
    Folhas(ide, m, {{"dhCont", "dhCont_602"}, {"xJust", "xJust_603"}});
}

// The remarks: the general one and each ObsCont record, its field name as
// the element's attribute.
void Complemento(pugi::xml_node infCte, const RegistroCTe& m, const Registros& registros)
{
    const auto observacoes = DoTipo(registros, "ObsCont");
    // Without this the element would be left empty in a CT-e that has no remarks.
    if (!m.Tem(QStringLiteral("xObs_87")) && observacoes.empty())
        return;
    pugi::xml_node compl_ = infCte.append_child("compl");
    Folha(compl_, "xObs", m.Valor(QStringLiteral("xObs_87")));
    for (const RegistroCTe* obs : observacoes) {
        pugi::xml_node o = compl_.append_child("ObsCont");
        // The attribute is set even when the name is empty, unlike a leaf, so the schema gets to
        // judge it.
        o.append_attribute("xCampo") = obs->Valor(QStringLiteral("xCampo_89")).toUtf8().constData();
        Folha(o, "xTexto", obs->Valor(QStringLiteral("xTexto_90")));
    }
}

// The issuer is written unconditionally. Each other party exists when its name is filled; without
// that test Documento would leave an empty CNPJ, and Endereco an empty address, for a party the
// CT-e does not have.
void Partes(pugi::xml_node infCte, const RegistroCTe& m)
{
    pugi::xml_node emitente = infCte.append_child("emit");
    Folhas(emitente, m, {{"CNPJ", "cnpj_95"}, {"IE", "ie_96"}, {"xNome", "xNome_97"}, {"xFant", "xFant_98"}});
    pugi::xml_node ender = emitente.append_child("enderEmit");
    Folhas(ender, m, {{"xLgr", "xLgr_100"}, {"nro", "nro_101"}, {"xCpl", "xCpl_102"}, {"xBairro", "xBairro_103"},
                      {"cMun", "cMun_104"}, {"xMun", "xMun_105"}, {"CEP", "cep_106"}, {"UF", "uf_107"},
                      {"fone", "fone_110"}});
    // Kept apart from the issuer's first fields because it follows the address.
    Folha(emitente, "CRT", m.Valor(QStringLiteral("CRT_1573")));

    if (m.Tem(QStringLiteral("xNome_115"))) {
        pugi::xml_node rem = infCte.append_child("rem");
        Documento(rem, m, "cnpj_112", "cpf_113");
        Folhas(rem, m, {{"IE", "ie_114"}, {"xNome", "xNome_115"}, {"xFant", "xFant_116"}, {"fone", "fone_117"}});
        Endereco(rem, "enderReme", m,
                 {"xLgr_119", "nro_120", "xCpl_121", "xBairro_122", "cMun_123", "xMun_124", "cep_125", "uf_126",
                  "cPais_127", "xPais_128"});
        Folha(rem, "email", m.Valor(QStringLiteral("email_604")));
    }
    if (m.Tem(QStringLiteral("xNome_168"))) {
        pugi::xml_node exped = infCte.append_child("exped");
        Documento(exped, m, "cnpj_165", "cpf_166");
        Folhas(exped, m, {{"IE", "ie_167"}, {"xNome", "xNome_168"}, {"fone", "fone_169"}});
        Endereco(exped, "enderExped", m,
                 {"xLgr_171", "nro_172", "xCpl_173", "xBairro_174", "cMun_175", "xMun_176", "CEP_177", "UF_178",
                  "cpais_179", "xPais_180"});
    }
    if (m.Tem(QStringLiteral("xNome_185"))) {
        pugi::xml_node receb = infCte.append_child("receb");
        Documento(receb, m, "cnpj_182", "cpf_183");
        Folhas(receb, m, {{"IE", "ie_184"}, {"xNome", "xNome_185"}, {"fone", "fone_186"}});
        Endereco(receb, "enderReceb", m,
                 {"xLgr_188", "nro_189", "xCpl_190", "xBairro_191", "cMun_192", "xMun_193", "CEP_194", "UF_195",
                  "cpais_196", "xPais_197"});
    }
    if (m.Tem(QStringLiteral("xNome_202"))) {
        pugi::xml_node dest = infCte.append_child("dest");
        Documento(dest, m, "cnpj_199", "cpf_200");
        Folhas(dest, m, {{"IE", "ie_201"}, {"xNome", "xNome_202"}, {"fone", "fone_203"}, {"ISUF", "isuf_204"}});
        Endereco(dest, "enderDest", m,
                 {"xLgr_206", "nro_207", "xCpl_208", "xBairro_209", "cMun_210", "xMun_211", "cep_212", "uf_213",
                  "cPais_214", "xPais_215"});
        Folha(dest, "email", m.Valor(QStringLiteral("email_608")));
    }
}

// Writes exactly one tax group or refuses the CT-e. The groups are tried in table order and the
// first whose own CST field is filled wins: with cst_609 empty and cst_613 holding "20", ICMS20 is
// written and later groups are not looked at.
void Icms(pugi::xml_node imp, const RegistroCTe& m)
{
    struct Grupo {
        const char* nome;
        const char* cst;
        std::vector<std::pair<const char*, const char*>> campos;
    };
    // Each row is the element, the field whose presence selects it and its leaves in schema order.
    // The CST written is the field's value, not one implied by the element's name.
    const Grupo grupos[] = {
        {"ICMS00", "cst_609", {{"vBC", "vBC_610"}, {"pICMS", "pICMS_611"}, {"vICMS", "vICMS_612"}}},
        {"ICMS20", "cst_613",
         {{"pRedBC", "pRedBC_614"}, {"vBC", "vBC_615"}, {"pICMS", "pICMS_616"}, {"vICMS", "vICMS_617"},
          {"vICMSDeson", "vICMSDeson_522"}, {"cBenef", "cBenef_523"}}},
        {"ICMS45", "cst_618", {{"vICMSDeson", "vICMSDeson_524"}, {"cBenef", "cBenef_525"}}},
        {"ICMS60", "cst_619",
         {{"vBCSTRet", "vBCSTRet_620"}, {"vICMSSTRet", "vICMSSTRet_621"}, {"pICMSSTRet", "pICMSSTRet_622"},
          {"vICMSDeson", "vICMSDeson_526"}, {"cBenef", "cBenef_527"}}},
        {"ICMS90", "cst_624",
         {{"pRedBC", "pRedBC_625"}, {"vBC", "vBC_626"}, {"pICMS", "pICMS_627"}, {"vICMS", "vICMS_628"},
          {"vICMSDeson", "vICMSDeson_528"}, {"cBenef", "cBenef_529"}}},
        {"ICMSOutraUF", "cst_630",
         {{"pRedBCOutraUF", "pRedBCOutraUF_631"}, {"vBCOutraUF", "vBCOutraUF_632"},
          {"pICMSOutraUF", "pICMSOutraUF_633"}, {"vICMSOutraUF", "vICMSOutraUF_634"},
          {"vICMSDeson", "vICMSDeson_530"}, {"cBenef", "cBenef_531"}}},
    };
    pugi::xml_node icms = imp.append_child("ICMS");
    for (const Grupo& g : grupos) {
        const QString cst = m.Valor(QString::fromLatin1(g.cst));
        if (cst.isEmpty())
            continue;
        pugi::xml_node grupo = icms.append_child(g.nome);
        Folha(grupo, "CST", cst);
        for (const auto& [tag, campo] : g.campos) {
            // A reduction of 0 is no reduction.
            const QString valor = m.Valor(QString::fromLatin1(campo));
            // The prefix also covers pRedBCOutraUF. A "0.00" is left out, while other leaves keep
            // their zeros.
            if (QByteArray(tag).startsWith("pRedBC") && valor.toDouble() == 0)
                continue;
            Folha(grupo, tag, valor);
        }
        return;
    }
    // Reached when no group had a CST. The CST of this group has no field of its own, so it is
    // written as a literal.
    if (m.Valor(QStringLiteral("indSN_635")) == u"1") {
        pugi::xml_node sn = icms.append_child("ICMSSN");
        Folha(sn, "CST", QStringLiteral("90"));
        Folha(sn, "indSN", QStringLiteral("1"));
        return;
    }
    Recusa(QStringLiteral("O CT-e %1 não tem o grupo de ICMS da sua situação tributária.")
               .arg(m.Valor(QStringLiteral("nCT_12"))));
}

// The reform's IBS and CBS, when the CT-e carries them.
void IbsCbs(pugi::xml_node imp, const RegistroCTe& m)
{
    if (!m.Tem(QStringLiteral("CST_1580")))
        return;
    pugi::xml_node ibscbs = imp.append_child("IBSCBS");
    Folhas(ibscbs, m, {{"CST", "CST_1580"}, {"cClassTrib", "cClassTrib_1581"}});
    // A CT-e may carry just the situation and classification; the amounts follow only when there
    // is a base.
    if (!m.Tem(QStringLiteral("vBC_1582")))
        return;
    pugi::xml_node g = ibscbs.append_child("gIBSCBS");
    Folha(g, "vBC", m.Valor(QStringLiteral("vBC_1582")));
    // The names for one share of the tax: state IBS, municipal IBS or CBS. All three have the same
    // shape and differ in tags and field numbers. Filled by position, so the order of the members
    // matters.
    struct Ente {
        const char* grupo;
        const char* aliquota;
        const char* campoAliquota;
        const char* pDif;
        const char* vDif;
        const char* vDevTrib;
        const char* pRedAliq;
        const char* pAliqEfet;
        const char* valor;
        const char* campoValor;
    };
    // Writes the rate, then the optional deferral, refund and reduction groups, then the amount.
    // Each optional group is opened by its first field alone, so it never appears empty; a vDif
    // without its pDif is not written.
    auto ente = [&](pugi::xml_node pai, const Ente& e) {
        pugi::xml_node n = pai.append_child(e.grupo);
        Folha(n, e.aliquota, m.Valor(QString::fromLatin1(e.campoAliquota)));
        if (m.Tem(QString::fromLatin1(e.pDif))) {
            pugi::xml_node dif = n.append_child("gDif");
            Folha(dif, "pDif", m.Valor(QString::fromLatin1(e.pDif)));
            Folha(dif, "vDif", m.Valor(QString::fromLatin1(e.vDif)));
        }
        if (m.Tem(QString::fromLatin1(e.vDevTrib)))
            Folha(n.append_child("gDevTrib"), "vDevTrib", m.Valor(QString::fromLatin1(e.vDevTrib)));
        if (m.Tem(QString::fromLatin1(e.pRedAliq))) {
            pugi::xml_node red = n.append_child("gRed");
            Folha(red, "pRedAliq", m.Valor(QString::fromLatin1(e.pRedAliq)));
            Folha(red, "pAliqEfet", m.Valor(QString::fromLatin1(e.pAliqEfet)));
        }
        Folha(n, e.valor, m.Valor(QString::fromLatin1(e.campoValor)));
    };
    ente(g, {"gIBSUF", "pIBSUF", "pIBSUF_1583", "pDif_1584", "vDif_1585", "vDevTrib_1586", "pRedAliq_1587",
             "pAliqEfet_1588", "vIBSUF", "vIBSUF_1589"});
    ente(g, {"gIBSMun", "pIBSMun", "pIBSMun_1590", "pDif_1591", "vDif_1592", "vDevTrib_1593", "pRedAliq_1594",
             "pAliqEfet_1595", "vIBSMun", "vIBSMun_1596"});
    // The IBS total stands between the municipal share and the CBS, as the schema orders them.
    Folha(g, "vIBS", m.Valor(QStringLiteral("vIBS_1628")));
    ente(g, {"gCBS", "pCBS", "pCBS_1597", "pDif_1598", "vDif_1599", "vDevTrib_1600", "pRedAliq_1601",
             "pAliqEfet_1602", "vCBS", "vCBS_1603"});
    // Under a special regime, what the regular taxation would have been.
    if (m.Tem(QStringLiteral("CSTReg_1604")))
        Folhas(g.append_child("gTribRegular"), m,
               {{"CSTReg", "CSTReg_1604"}, {"cClassTribReg", "cClassTribReg_1605"},
                {"pAliqEfetRegIBSUF", "pAliqEfetRegIBSUF_1606"}, {"vTribRegIBSUF", "vTribRegIBSUF_1607"},
                {"pAliqEfetRegIBSMun", "pAliqEfetRegIBSMun_1608"}, {"vTribRegIBSMun", "vTribRegIBSMun_1609"},
                {"pAliqEfetRegCBS", "pAliqEfetRegCBS_1610"}, {"vTribRegCBS", "vTribRegCBS_1611"}});
}

void Impostos(pugi::xml_node infCte, const RegistroCTe& m)
{
    pugi::xml_node imp = infCte.append_child("imp");
    Icms(imp, m);
    Folha(imp, "infAdFisco", m.Valor(QStringLiteral("infAdFisco_267")));
    // The base decides whether the destination state's share is there. Once opened, all seven
    // leaves are written, those without a value as "0.00", because Folha would otherwise drop
    // them.
    if (m.Tem(QStringLiteral("vBCUFFim_676"))) {
        pugi::xml_node fim = imp.append_child("ICMSUFFim");
        auto valor = [&](const char* campo) {
            const QString v = m.Valor(QString::fromLatin1(campo));
            return v.isEmpty() ? QStringLiteral("0.00") : v;
        };
        for (const auto& [tag, campo] : {std::pair{"vBCUFFim", "vBCUFFim_676"}, std::pair{"pFCPUFFim", "pFCPUFFim_682"},
                                         std::pair{"pICMSUFFim", "pICMSUFFim_677"}, std::pair{"pICMSInter", "pICMSInter_678"},
                                         std::pair{"vFCPUFFim", "vFCPUFFim_683"}, std::pair{"vICMSUFFim", "vICMSUFFim_680"},
                                         std::pair{"vICMSUFIni", "vICMSUFIni_681"}})
            Folha(fim, tag, valor(campo));
    }
    IbsCbs(imp, m);
    Folha(imp, "vTotDFe", m.Valor(QStringLiteral("vTotDFe_1621")));
}

// The body of a CT-e that is not a complement: cargo, documents, earlier transport, modal,
// billing, substitution and linked multimodal CT-e, in that order. The order of the blocks is the
// order of the elements, so moving one breaks the schema's sequence.
void Normal(pugi::xml_node infCte, const RegistroCTe& m, const Registros& registros)
{
    pugi::xml_node norm = infCte.append_child("infCTeNorm");
    pugi::xml_node carga = norm.append_child("infCarga");
    Folhas(carga, m, {{"vCarga", "vCarga_671"}, {"proPred", "proPred_271"}});
    for (const RegistroCTe* q : DoTipo(registros, "infQ"))
        Folhas(carga.append_child("infQ"), *q, {{"cUnid", "cUnid_274"}, {"tpMed", "tpMed_275"}, {"qCarga", "qCarga_276"}});

    const auto nfs = DoTipo(registros, "InfNF");
    const auto nfes = DoTipo(registros, "InfNFe");
    const auto outros = DoTipo(registros, "InfOutros");
    // Tested before creating infDoc so that a CT-e without documents does not carry it empty.
    if (!nfs.empty() || !nfes.empty() || !outros.empty()) {
        pugi::xml_node doc = norm.append_child("infDoc");
        for (const RegistroCTe* nf : nfs)
            Folhas(doc.append_child("infNF"), *nf,
                   {{"mod", "mod_605"}, {"serie", "serie_132"}, {"nDoc", "nDoc_133"}, {"dEmi", "dEmi_134"},
                    {"vBC", "vBC_135"}, {"vICMS", "vICMS_136"}, {"vBCST", "vBCST_137"}, {"vST", "vST_138"},
                    {"vProd", "vProd_139"}, {"vNF", "vNF_140"}, {"nCFOP", "nCFOP_141"}});
        for (const RegistroCTe* nfe : nfes)
            Folhas(doc.append_child("infNFe"), *nfe, {{"chave", "chave_156"}, {"PIN", "pin_157"}});
        for (const RegistroCTe* o : outros)
            Folhas(doc.append_child("infOutros"), *o,
                   {{"tpDoc", "tpDoc_159"}, {"descOutros", "descOutros_160"}, {"nDoc", "nDoc_161"},
                    {"dEmi", "dEmi_162"}, {"vDocFisc", "vDocFisc_163"}, {"dPrev", "dPrev_801"}});
    }
    const auto emissores = DoTipo(registros, "emiDocAnt");
    if (!emissores.empty()) {
        pugi::xml_node emi = norm.append_child("docAnt").append_child("emiDocAnt");
        // The flat records keep no link between an earlier issuer and its CT-e, so one issuer, the
        // first, is written and all the idDocAntEle keys go beneath it.
        Folhas(emi, *emissores.front(), {{"CNPJ", "CNPJ_284"}, {"IE", "IE_286"}, {"UF", "UF_287"}, {"xNome", "xNome_288"}});
        pugi::xml_node id = emi.append_child("idDocAnt");
        for (const RegistroCTe* ant : DoTipo(registros, "idDocAntEle"))
            Folha(id.append_child("idDocAntEle"), "chCTe", ant->Valor(QStringLiteral("chCTe_1410")));
    }
    pugi::xml_node modal = norm.append_child("infModal");
    modal.append_attribute("versaoModal") = m.Valor(QStringLiteral("versaoModal_636")).toUtf8().constData();
    // Created even when RNTRC is empty, so that ValidaCTe400 finds the modal part and its schema
    // can refuse the missing number.
    pugi::xml_node rodo = modal.append_child("rodo");
    Folha(rodo, "RNTRC", m.Valor(QStringLiteral("rntrc_305")));
    if (m.Tem(QStringLiteral("nfat_637"))) {
        pugi::xml_node fat = norm.append_child("cobr").append_child("fat");
        Folhas(fat, m, {{"nFat", "nfat_637"}, {"vOrig", "vOrig_638"}, {"vDesc", "vDesc_639"}, {"vLiq", "vLiq_640"}});
    }
    if (m.Tem(QStringLiteral("chcte_452"))) {
        pugi::xml_node sub = norm.append_child("infCteSub");
        Folhas(sub, m, {{"chCte", "chcte_452"}, {"indAlteraToma", "indAlteraToma_1412"}});
    }
    const auto multimodais = DoTipo(registros, "infCTeMultimodal");
    if (!multimodais.empty()) {
        pugi::xml_node vinc = norm.append_child("infServVinc");
        for (const RegistroCTe* mm : multimodais)
            Folha(vinc.append_child("infCTeMultimodal"), "chCTeMultimodal",
                  mm->Valor(QStringLiteral("ChCTeMultimodal_1415")));
    }
}

// Prints the element with no indentation or declaration. Whitespace between elements would become
// part of the content the signature covers.
QByteArray Texto(const pugi::xml_node& no)
{
    std::ostringstream saida;
    no.print(saida, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArray::fromStdString(saida.str());
}

} // namespace

// The name is compared without regard to case and the first match wins. Besides returning the
// value it records the lookup for the next Folha; a name that is not there returns empty and
// leaves the earlier lookup in place.
QString RegistroCTe::Valor(const QString& tag) const
{
    for (size_t i = 0; i < campos.size(); ++i)
        if (campos[i].first.compare(tag, Qt::CaseInsensitive) == 0) {
            // The line numbers run parallel to the fields; the bound covers a record that was
            // built without them.
            ultimaConsulta = {campos[i].first, campos[i].second, i < linhas.size() ? linhas[i] : 0};
            return campos[i].second;
        }
    return {};
}

bool RegistroCTe::Tem(const QString& tag) const
{
    // True only for a field with content, so one present but empty counts as missing. It goes
    // through Valor and therefore also replaces the last lookup.
    return !Valor(tag).isEmpty();
}

// Returns the records flat, in the order they were opened. For incluirCTe, nCT_12=5, incluirComp,
// vComp_232=10.00, salvarComp, cCT_6=7, salvarCTe the result is CTe with nCT_12 and cCT_6, then
// Comp with vComp_232: a field belongs to the innermost record still open.
std::vector<RegistroCTe> LeRegistrosCTe(const QStringList& linhas)
{
    std::vector<RegistroCTe> registros;
    // A stack of indexes and not of pointers, since adding a record may move the others in memory.
    std::vector<size_t> abertos;
    for (qsizetype n = 0; n < linhas.size(); ++n) {
        const QString linha = linhas[n].trimmed();
        if (linha.isEmpty())
            continue;
        // A line with "=" is never taken as an opening or closing, even if it starts with one of
        // those words.
        const int igual = linha.indexOf(u'=');
        if (igual < 0 && linha.startsWith(QLatin1String("incluir"), Qt::CaseInsensitive)) {
            abertos.push_back(registros.size());
            registros.push_back({linha.mid(7), {}});
        } else if (igual < 0 && linha.startsWith(QLatin1String("salvar"), Qt::CaseInsensitive)) {
            // Records must close in the reverse order of opening; closing an outer one while an
            // inner is open is refused.
            if (abertos.empty() || registros[abertos.back()].nome.compare(linha.mid(6), Qt::CaseInsensitive) != 0)
                Recusa(QStringLiteral("TX2 do CT-e inválido: \"%1\" sem o registro aberto.").arg(linha));
            abertos.pop_back();
        } else if (igual > 0 && !abertos.empty()) {
            // Cut at the first "=", so a value may contain others.
            registros[abertos.back()].campos.emplace_back(linha.left(igual), linha.mid(igual + 1));
            // Counted from 1 over all lines, blank ones included, to match what an editor shows.
            registros[abertos.back()].linhas.push_back(int(n + 1));
        } else if (!(igual > 0 && linha.left(igual).compare(QLatin1String("Formato"), Qt::CaseInsensitive) == 0)) {
            // A Formato line outside the records is let through and dropped. What lands here is a
            // field outside a record, a line with nothing before its "=", or text without "=" that
            // neither opens nor closes.
            Recusa(QStringLiteral("TX2 do CT-e inválido: \"%1\" fora de um registro.").arg(linha));
        }
    }
    if (!abertos.empty())
        Recusa(QStringLiteral("TX2 do CT-e inválido: o registro %1 não foi salvo.").arg(registros[abertos.back()].nome));
    return registros;
}

CTeEscrito EscreveCTe400(const QStringList& tx2)
{
    const Registros registros = LeRegistrosCTe(tx2);
    const auto principais = DoTipo(registros, "CTe");
    if (principais.size() != 1)
        Recusa(QStringLiteral("TX2 do CT-e inválido: um registro CTe é esperado."));
    const RegistroCTe& m = *principais.front();
    CTeEscrito cte;
    origensEmEscrita = &cte.origens;
    // Runs on a refusal too. Declared after cte, it clears the pointer before cte goes out of
    // scope, so no later Folha on this thread writes into a list that is gone.
    const auto fim = qScopeGuard([] {
        origensEmEscrita = nullptr;
        ultimaConsulta = {};
    });
    // Done before any XML is built, because the Id and the QR code are made from this key.
    cte.chave = ConfereChave(m);
    cte.numero = m.Valor(QStringLiteral("nCT_12"));

    pugi::xml_document doc;
    pugi::xml_node raiz = doc.append_child("CTe");
    raiz.append_attribute("xmlns") = kNamespaceCTe;
    pugi::xml_node infCte = raiz.append_child("infCte");
    infCte.append_attribute("versao") = "4.00";
    infCte.append_attribute("Id") = ("CTe" + cte.chave).toLatin1().constData();
    Ide(infCte, m);
    Complemento(infCte, m, registros);
    Partes(infCte, m);
    pugi::xml_node prest = infCte.append_child("vPrest");
    Folhas(prest, m, {{"vTPrest", "vTPrest_228"}, {"vRec", "vRec_229"}});
    for (const RegistroCTe* comp : DoTipo(registros, "Comp"))
        Folhas(prest.append_child("Comp"), *comp, {{"xNome", "xNome_231"}, {"vComp", "vComp_232"}});
    Impostos(infCte, m);
    const QString tipo = m.Valor(QStringLiteral("tpCTE_18"));
    // A complement carries the keys of the CT-e it completes in place of the normal body, so it
    // has no modal part. Each key comes from chave_467 or, when that is empty, from chCTE_1414.
    if (tipo == u"1") {
        for (const RegistroCTe* comp : DoTipo(registros, "infCTeComp")) {
            const QString chave = comp->Tem(QStringLiteral("chave_467")) ? comp->Valor(QStringLiteral("chave_467"))
                                                                          : comp->Valor(QStringLiteral("chCTE_1414"));
            Folha(infCte.append_child("infCteComp"), "chCTe", chave);
        }
    } else {
        Normal(infCte, m, registros);
    }
    if (m.Tem(QStringLiteral("CNPJ_471"))) {
        pugi::xml_node resp = infCte.append_child("infRespTec");
        Folhas(resp, m, {{"CNPJ", "CNPJ_471"}, {"xContato", "xContato_472"}, {"email", "email_473"}, {"fone", "fone_474"}});
        if (m.Tem(QStringLiteral("hashCSRT_476"))) {
            // Padded to three digits, "1" becoming "001"; it goes out only together with its hash.
            Folha(resp, "idCSRT", Preenche(m.Valor(QStringLiteral("idCSRT_475")), 3));
            Folha(resp, "hashCSRT", m.Valor(QStringLiteral("hashCSRT_476")));
        }
    }
    // Hangs from the root beside infCte, not inside it, so AssinaCTe can extend the QR code
    // without touching the element it signs.
    Folha(raiz.append_child("infCTeSupl"), "qrCodCTe",
          kUrlQrCode + QStringLiteral("?chCTe=") + cte.chave + QStringLiteral("&tpAmb=") +
              m.Valor(QStringLiteral("tpAmb_17")));
    cte.xml = Texto(raiz);
    return cte;
}

// Replaces cte.xml with the signed text. The emission form is read from the XML itself, so it is
// the one that was written.
void AssinaCTe(CTeEscrito& cte, const net::ClientCertificate& certificado)
{
    pugi::xml_document doc;
    doc.load_buffer(cte.xml.constData(), size_t(cte.xml.size()));
    const pugi::xml_node raiz = doc.child("CTe");
    const QString forma = QString::fromUtf8(raiz.child("infCte").child("ide").child("tpEmis").child_value());
    // A CT-e that travels on its DACTE before SEFAZ authorises it (FS-DA,
    // EPEC) proves its QR code with the issuer's signature of its key.
    if (forma.toInt() == kFormaEmissaoFSDA || forma.toInt() == kFormaEmissaoEPEC) {
        pugi::xml_text qrCode = raiz.child("infCTeSupl").child("qrCodCTe").text();
        // What is signed here is the 44-digit key alone, and the result goes at the end of the QR
        // code's address. pugixml writes the "&" escaped when the tree is printed.
        const QByteArray assinado = QByteArray(qrCode.get()) + "&sign=" + net::SignSha1RsaBase64(cte.chave.toLatin1(), certificado);
        qrCode.set(assinado.constData());
        // Must come before the signing below: the tree was parsed from the unsigned text, and
        // printing it afterwards would throw the signature away.
        cte.xml = Texto(raiz);
    }
    cte.xml = net::SignEnveloped(cte.xml, "infCte", certificado);
}

// The field and line of the TX2 the refused leaf was written from: of the
// leaves of that element under that parent, the one holding the value the
// schema refused, else the first; empty when none came from a field (a
// missing one).
QString OndeNoTX2(const CTeEscrito& cte, const nativo::FalhaEsquema& falha)
{
    // Picks the refused value out of the schema's message; a message without one leaves the choice
    // to the first leaf that fits.
    static const QRegularExpression valor(QStringLiteral("The value '([^']*)'"));
    const QRegularExpressionMatch recusado = valor.match(falha.tecnico);
    const CTeEscrito::Origem* achada = nullptr;
    for (const CTeEscrito::Origem& o : cte.origens) {
        // An empty parent in the failure means it is not known, and then a leaf of that name under
        // any parent will do.
        if (o.elemento != falha.elemento || (!falha.pai.isEmpty() && o.pai != falha.pai))
            continue;
        // Tells repeated elements apart: with two Comp whose vComp are "10.00" and "abc", a
        // message about 'abc' leads to the second one's line. If the value repeats, the first is
        // reported.
        if (recusado.hasMatch() && o.valor == recusado.captured(1)) {
            achada = &o;
            break;
        }
        // Kept as the fallback while the search goes on for an exact value.
        if (!achada)
            achada = &o;
    }
    if (!achada)
        return {};
    return achada->linha > 0 ? QStringLiteral(" (campo %1 do TX2, linha %2)").arg(achada->campo).arg(achada->linha)
                             : QStringLiteral(" (campo %1 do TX2)").arg(achada->campo);
}

void ValidaCTe400(const CTeEscrito& cte)
{
    // The clerk reads the field, its TX2 name and line and what was
    // expected; the schema's own text follows for whoever fixes the TX2.
    auto recusa = [&](const nativo::FalhaEsquema& falha, const char* raiz) {
        // A failure that names no element is told under the root that was being checked, and one
        // without technical text repeats its reason there.
        Recusa(QStringLiteral("Rejeição de esquema no CT-e %1: %2: %3%4\nDetalhe técnico: %5")
                   .arg(cte.numero, falha.elemento.isEmpty() ? QString::fromLatin1(raiz) : falha.elemento, falha.motivo,
                        OndeNoTX2(cte, falha), falha.tecnico.isEmpty() ? falha.motivo : falha.tecnico));
    };
    const auto esquema = nativo::EsquemaFiscal::Carrega(kPacoteCTe, QStringLiteral("cte_v4.00.xsd"));
    if (const auto falha = esquema->Valida(cte.xml))
        recusa(*falha, "CTe");
    // The modal's own part is left open by the CT-e's schema: its package
    // schema checks it on its own.
    pugi::xml_document doc;
    doc.load_buffer(cte.xml.constData(), size_t(cte.xml.size()));
    const pugi::xml_node rodo = doc.child("CTe").child("infCte").child("infCTeNorm").child("infModal").child("rodo");
    // Absent in a complement, which has no infCTeNorm; pugixml's child on a missing node gives
    // another empty node, so the chain above needs no tests.
    if (!rodo)
        return;
    pugi::xml_document modal;
    pugi::xml_node copia = modal.append_copy(rodo);
    // In the CT-e, rodo takes its namespace from the root. The copy carries only its own
    // attributes, and without this the schema would not recognise the element.
    copia.append_attribute("xmlns") = kNamespaceCTe;
    const auto esquemaModal = nativo::EsquemaFiscal::Carrega(kPacoteCTe, QStringLiteral("cteModalRodoviario_v4.00.xsd"));
    if (const auto falha = esquemaModal->Valida(Texto(copia)))
        recusa(*falha, "rodo");
}

} // namespace ne::edoc::cte
