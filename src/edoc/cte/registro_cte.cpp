/*
 * Builds the main TX2 record of a CT-e: one row of the database view becomes an ordered list of
 * numbered fields. RegistroPrincipalCTe reads the row and hands it to EscritorRegistroPrincipal,
 * whose constructor settles layout, route, kind, payer and tax flags before any field is written.
 * Escreve then runs the block methods in the layout's order, each appending to the shared r_
 * through Add or Colunas. Fields of a group that does not apply are still appended, with what
 * SeCTe gives for a false condition. A writer serves for one record, as Escreve moves r_ out.
 */
#include "edoc/cte/registro_cte.h"

#include "edoc/cte/consultas_cte.h"
#include "edoc/csrt_edoc.h"
#include "edoc/retornos_sefaz.h"

#include <array>

namespace ne::edoc::cte {
namespace {

// The authorisers compare the parties' names in homologation with this very
// literal (rejections 646 to 649), in every layout.
const QString kTextoHomologacao = QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

// The payer's state-registration indicator: 9 not a contributor, 2 exempt,
// 1 a contributor; none when the party's flag is unknown.
QVariant IndicadorIETomador(const ColunasCTe& v, int papel)
{
    // Indexed by the payer's role: 0 sender, 1 shipper, 2 receiver, 3 recipient, 4 third party.
    // The table of registrations below must keep the same order.
    static const char* const kFlags[] = {"rem_naocontribuinte_icms", "exp_naocontribuinte_icms",
                                         "rec_naocontribuinte_icms", "dest_naocontribuinte_icms",
                                         "tom_naocontribuinte_icms"};
    // Spelled out in full because the view's names follow no single pattern: the recipient's is
    // "destinatario_inscri_estadual".
    static const char* const kInscricoes[] = {"remetente_inscricao_estadual", "expedidor_inscricao_estadual",
                                              "recebedor_inscricao_estadual", "destinatario_inscri_estadual",
                                              "tomador_inscricao_estadual"};
    // Guards both tables; the constructor passes -1 when the CT-e names no payer.
    if (papel < 0 || papel > 4)
        return {};
    const QVariant flag = v(kFlags[papel]);
    if (flag.isNull())
        return {};
    // Decided before looking at the registration, so a non-contributor gets 9 even when the column
    // says ISENTO.
    if (flag.toInt() == 1)
        return 9;
    // A flag that is neither 0 nor 1 is treated as unknown.
    if (flag.toInt() != 0)
        return {};
    // The comparison ignores case: "Isento" gives 2, while a number such as "123456789" gives 1.
    return v.Texto(kInscricoes[papel]).toUpper() == u"ISENTO" ? 2 : 1;
}

// A substitute may change who pays: 1 when the payer's role or entity
// differs from the substituted CT-e's.
QVariant AlteraTomador(const ColunasCTe& v)
{
    // Runs a query of its own, since the row being written has just the id of the substituted CT-e
    // and not its payer.
    const auto substituido = LinhasCTe(QStringLiteral("SELECT TOMADOR_PAPEL, TOMADOR_ID_ENTIDADE, ID_CTE FROM VORNA_FIS.CTE "
                                                      "WHERE ID_CTE = :ID_CTE"),
                                       v("id_cte_substituido").toDouble());
    // With no substituted CT-e to compare against, the field gets no value.
    if (substituido.empty())
        return {};
    const ColunasCTe s(substituido.front());
    // Either difference is enough: the recipient (3) paying in both CT-es but with entity 10 in
    // one and 25 in the other counts as changed.
    const bool alterado = s.Inteiro("tomador_papel") != v.Inteiro("tomador_papel") ||
                          s("tomador_id_entidade").toDouble() != v("tomador_id_entidade").toDouble();
    return SeCTe(alterado, 1);
}

} // namespace

Leiaute LeiauteDaVersao(const QString& versaoModal)
{
    // Spaces around the version are ignored, but the text must match exactly: " 4.00 " is V400,
    // while "4.0" or an empty text falls to V200.
    const QString versao = versaoModal.trimmed();
    if (versao == u"4.00")
        return Leiaute::V400;
    if (versao == u"3.00")
        return Leiaute::V300;
    return Leiaute::V200;
}

namespace {

// A TX2 field and the view column it takes.
struct CampoColuna {
    // Both members point at text owned elsewhere, in practice string literals. IbsCbs uses a null
    // campo to say that there is no field.
    const char* campo;
    const char* coluna;
};

// The main record written block by block in the layout's order, from the
// CT-e's row of the view and what the layout, kind, payer and ICMS decide.
class EscritorRegistroPrincipal {
public:
    // The options are kept by reference and must outlive the writer. The layout is computed from
    // v, which works because v is declared before leiaute and so is initialised first.
    EscritorRegistroPrincipal(const tx2::LinhaTX2& linha, const OpcoesRegistroCTe& opcoes)
        : v(linha), opcoes_(opcoes), leiaute(LeiauteDaVersao(v.Texto("versao_modal")))
    {
        // Exactly one of V200, V300 and V400 holds; l34 means 3.00 or later.
        l2 = leiaute == Leiaute::V200;
        l4 = leiaute == Leiaute::V400;
        l34 = !l2;
        componente = opcoes.caminho == CaminhoCTe::Componente;
        tipo = v.Inteiro("tipo_cte");
        // Kinds 0 (normal) and 3 (substitute) carry cargo, billing and road data; complements (1)
        // and annulments (2) do not.
        tipo03 = tipo == 0 || tipo == 3;
        // A null role converted straight to a number would be 0, which is the sender; -1 keeps "no
        // payer" apart from it.
        const QVariant papelValor = v("tomador_papel");
        papel = papelValor.isNull() ? -1 : papelValor.toInt();
        terceiro = papel == 4;
        // A tipo_ambiente other than 1 counts as homologation, where Nome replaces the parties'
        // names.
        producao = v.Inteiro("tipo_ambiente") == 1;
        simples = v.Inteiro("icms_simples_nacional") == 1;
        sub = tipo == 3;
        enviaHash = v.Inteiro("envia_hash_resp_tecnico") == 1;
    }

    tx2::LinhaTX2 Escreve()
    {
        // The order of these calls is the order of the fields in the record.
        Identificacao();
        Tomador();
        Emitente();
        Remetente();
        ExpedidorERecebedor();
        Destinatario();
        RetiradaEValores();
        Icms();
        // The tax reform fields go on the component route alone; the other route's record has none
        // of them, not even without a value.
        if (componente)
            IbsCbs();
        CargaECobranca();
        Substituicao();
        RodoviarioEDifal();
        ResponsavelTecnico();
        Add("id_cte", v("id_cte"));
        // Leaves r_ empty, so a second call would not give the same record.
        return std::move(r_);
    }

private:
    // Appends without looking for the name, so a field added twice appears twice, and a null value
    // keeps its place.
    void Add(const char* campo, const QVariant& valor) { r_.emplace_back(QString::fromLatin1(campo), valor); }
    // The columns as they are where the group applies, else no lines.
    void Colunas(std::initializer_list<CampoColuna> campos, bool grupo = true)
    {
        // The condition is applied to every column of the group, so the group's field names are
        // the same whether it applies or not.
        for (const CampoColuna& c : campos)
            Add(c.campo, SeCTe(grupo, v(c.coluna)));
    }

    // The parties' names say in homologation that the CT-e is worth nothing;
    // the manager server's 4.00 layout takes the sender's name instead.
    QVariant Nome(const char* coluna) const
    {
        // In production the column asked for is returned unchanged, on either route.
        if (producao)
            return v(coluna);
        // Here the parameter is ignored in homologation: even the issuer's name becomes the
        // sender's when the 4.00 record does not go through the component.
        if (l4)
            return componente ? QVariant(kTextoHomologacao) : v("remetente_razao_social");
        return kTextoHomologacao;
    }
    QVariant NomeComDocumento(const QByteArray& parte) const
    {
        // Without this test an absent shipper or receiver would receive the homologation text as
        // its name and seem to exist.
        if (v((parte + "_cnpj").constData()).isNull() && v((parte + "_cpf").constData()).isNull())
            return {};
        return Nome((parte + "_razao_social").constData());
    }
    bool CstEm(std::initializer_list<const char*> codigos) const
    {
        // In the Simples no CST applies, so every ICMS group built on this test is off and
        // indSN_635 speaks for the tax.
        if (simples)
            return false;
        // The code is compared as text, so "00" must come with both digits.
        const QString cst = v.Texto("icms_cst");
        for (const char* codigo : codigos)
            if (cst == QLatin1String(codigo))
                return true;
        return false;
    }

    void Identificacao()
    {
        // An unrecognised version is laid out as 2.00, so the literal is written and not the
        // column, which may be empty or hold another text.
        Add("versao_2", l2 ? QVariant(QStringLiteral("2.00")) : v("versao_modal"));
        // This is the XML's Id: the prefix "CTe" and the 44 digits of the key.
        Add("id_3", QStringLiteral("CTe") + v.Texto("chave_acesso"));
        Colunas({{"cUF_5", "emitente_uf_codigo_ibge"}, {"cCT_6", "cct"}, {"CFOP_7", "cfop"}, {"natOp_8", "cfop_descricao"}});
        Add("forpag_9", SeCTe(l2, v("forma_pagamento")));
        Colunas({{"mod_10", "modelo_documento_fiscal"}, {"serie_11", "serie"}, {"nCT_12", "numero_documento"}});
        // From 3.00 on the date carries its time zone, so the zone column is joined to it before
        // conversion; 2.00 takes the date as the view formats it.
        Add("dhEmi_13", l2 ? v("data_emissao_formatada")
                           : QVariant(DataHoraSefazNoFuso(v.Texto("data_emissao_formatada") + v.Texto("fuso_horario"))));
        Colunas({{"tpImp_14", "tipo_impressao"},
                 {"tpEmis_15", "forma_emissao"},
                 {"cDV_16", "chave_acesso_dv"},
                 {"tpAmb_17", "tipo_ambiente"},
                 {"tpCTE_18", "tipo_cte"}});
        // Layout 3.00 names the complemented CT-e here, for kind 1; layout 2.00 names it in
        // chave_467, written by RodoviarioEDifal.
        Add("chCTE_1414", SeCTe(leiaute == Leiaute::V300 && tipo == 1, v("chave_acesso_complemento")));
        Colunas({{"procEmi_19", "processo_emissao_cte"}, {"verProc_20", "processo_emissao_cte_versao"}});
        Add("RefCTE_21", SeCTe(l2, v("chave_acesso_referenciado")));
        Colunas({{"cMunEnv_672", "emitente_cidade_codigo_ibge"},
                 {"xMunEnv_673", "emitente_cidade"},
                 {"UFEnv_674", "emitente_uf"},
                 {"modal_25", "modal"},
                 {"tpServ_26", "tipo_servico"},
                 {"cMunIni_27", "cidade_ini_cMun"},
                 {"xMunIni_28", "cidade_ini_xMun"},
                 {"UFini_29", "cidade_ini_UF"},
                 {"cMunFim_30", "cidade_fim_cMun"},
                 {"xMunFim_31", "cidade_fim_xMun"},
                 {"UFFim_32", "cidade_fim_UF"},
                 {"retira_33", "retira"}});
    }

    void Tomador()
    {
        // The indicator came after layout 2.00, which gets no value.
        Add("indIEToma_1406", l34 ? IndicadorIETomador(v, papel) : QVariant());
        // At most one of the two fields carries the role: 3 goes to toma_36 and 4 to toma_38,
        // while -1 fills neither.
        Add("toma_36", SeCTe(papel >= 0 && papel <= 3, papel));
        Add("toma_38", SeCTe(terceiro, papel));
        // The full address is for a third party. A payer who is sender, shipper, receiver or
        // recipient is already described in that party's own block.
        Colunas({{"cnpj_39", "tomador_cnpj"},
                 {"cpf_40", "tomador_cpf"},
                 {"IE_41", "tomador_inscricao_estadual"},
                 {"xNome_42", "tomador_razao_social"},
                 {"xFant_43", "tomador_nome_fantasia"},
                 {"fone_44", "tomador_telefone"},
                 {"xlgr_46", "tomador_logradouro"},
                 {"nro_47", "tomador_numero"},
                 {"xcpl_48", "tomador_complemento"},
                 {"xBairro_49", "tomador_bairro"},
                 {"cMun_50", "tomador_cidade_codigo_ibge"},
                 {"xMun_51", "tomador_cidade"},
                 {"cep_52", "tomador_cep"},
                 {"uf_53", "tomador_uf"},
                 {"cPais_54", "tomador_pais_codigo_ibge"},
                 {"xPais_55", "tomador_pais"},
                 {"Email_601", "tomador_email"}},
                terceiro);
        // An empty date passes through as it is, so the conversion never gets an empty text and a
        // CT-e outside contingency shows no contingency time.
        Add("dhCont_602", v.Texto("contingencia_data").isEmpty()
                              ? v("contingencia_data")
                              : QVariant(DataHoraSefazNoFuso(v.Texto("contingencia_data"))));
        Colunas({{"xJust_603", "contingencia_justificativa"}, {"xObs_87", "observacoes_gerais"}});
    }

    void Emitente()
    {
        Colunas({{"cnpj_95", "emitente_cnpj"}, {"ie_96", "emitente_inscricao_estadual"}});
        // The issuer's name also goes through Nome, so in homologation it is replaced like the
        // others.
        Add("xNome_97", Nome("emitente_razao_social"));
        Colunas({{"xFant_98", "emitente_nome_fantasia"},
                 {"xLgr_100", "emitente_logradouro"},
                 {"nro_101", "emitente_numero"},
                 {"xCpl_102", "emitente_complemento"},
                 {"xBairro_103", "emitente_bairro"},
                 {"cMun_104", "emitente_cidade_codigo_ibge"},
                 {"xMun_105", "emitente_cidade"},
                 {"cep_106", "emitente_cep"},
                 {"uf_107", "emitente_uf"},
                 {"fone_110", "emitente_fone"}});
        // The tax regime code exists from layout 4.00 on.
        Add("CRT_1573", SeCTe(l4, v("regime_tributario")));
    }

    void Remetente()
    {
        Colunas({{"cnpj_112", "remetente_cnpj"}, {"cpf_113", "remetente_cpf"}, {"ie_114", "remetente_inscricao_estadual"}});
        // On the manager server's 4.00 route the sender keeps its real name in both environments;
        // in homologation it is this name that the other parties take.
        Add("xNome_115", l4 && !componente ? v("remetente_razao_social") : Nome("remetente_razao_social"));
        Colunas({{"xFant_116", "remetente_nome_fantasia"},
                 {"fone_117", "remetente_fone"},
                 {"xLgr_119", "remetente_logradouro"},
                 {"nro_120", "remetente_numero"},
                 {"xCpl_121", "remetente_complemento"},
                 {"xBairro_122", "remetente_bairro"},
                 {"cMun_123", "remetente_cidade_codigo_ibge"},
                 {"xMun_124", "remetente_cidade"},
                 {"cep_125", "remetente_cep"},
                 {"uf_126", "remetente_uf"},
                 {"cPais_127", "remetente_pais_codigo_ibge"},
                 {"xPais_128", "remetente_pais"},
                 {"email_604", "remetente_email"}});
    }

    // The shipper and the receiver share one shape under their own field
    // numbers: the first field's number, then the party's columns in order.
    void ExpedidorOuRecebedor(const char* parte, const std::array<const char*, 15>& campos)
    {
        // Runs in parallel with campos, 15 entries each; the null marks the name, which comes from
        // NomeComDocumento and not straight from a column. A new column has to enter both lists at
        // the same position.
        static const char* const kSufixos[] = {"_cnpj",        "_cpf",    "_inscricao_estadual", nullptr,
                                               "_fone",        "_endereco", "_numero",          "_complemento",
                                               "_bairro",      "_cidade_codigo_ibge", "_cidade", "_cep",
                                               "_uf",          "_pais_codigo_ibge",   "_pais"};
        // A byte array, so that adding a suffix builds a new text and not pointer arithmetic.
        const QByteArray prefixo = parte;
        for (std::size_t i = 0; i < std::size(kSufixos); ++i) {
            // For "recebedor", position 5 joins "_endereco" and writes recebedor_endereco under
            // xLgr_188; position 3 goes through the name rule.
            if (!kSufixos[i])
                Add(campos[i], NomeComDocumento(prefixo));
            else
                Add(campos[i], v((prefixo + kSufixos[i]).constData()));
        }
    }

    void ExpedidorERecebedor()
    {
        // The fields follow the order of the suffixes: a swapped pair would still compile and
        // would put one value under the other's number.
        ExpedidorOuRecebedor("expedidor", {"cnpj_165", "cpf_166", "ie_167", "xNome_168", "fone_169", "xLgr_171",
                                           "nro_172", "xCpl_173", "xBairro_174", "cMun_175", "xMun_176", "CEP_177",
                                           "UF_178", "cpais_179", "xPais_180"});
        ExpedidorOuRecebedor("recebedor", {"cnpj_182", "cpf_183", "ie_184", "xNome_185", "fone_186", "xLgr_188",
                                           "nro_189", "xCpl_190", "xBairro_191", "cMun_192", "xMun_193", "CEP_194",
                                           "UF_195", "cpais_196", "xPais_197"});
    }

    void Destinatario()
    {
        Colunas({{"cnpj_199", "destinatario_cnpj"},
                 {"cpf_200", "destinatario_cpf"},
                 {"ie_201", "destinatario_inscri_estadual"}});
        // The recipient's name does not depend on a CNPJ or CPF, unlike the shipper's and the
        // receiver's.
        Add("xNome_202", Nome("destinatario_razao_social"));
        Colunas({{"fone_203", "destinatario_fone"},
                 {"isuf_204", "destinatario_isuf"},
                 {"xLgr_206", "destinatario_logradouro"},
                 {"nro_207", "destinatario_numero"},
                 {"xCpl_208", "destinatario_complemento"},
                 {"xBairro_209", "destinatario_bairro"},
                 {"cMun_210", "destinatario_cidade_cod_ibge"},
                 {"xMun_211", "destinatario_cidade"},
                 {"cep_212", "destinatario_cep"},
                 {"uf_213", "destinatario_uf"},
                 {"cPais_214", "destinatario_pais_codigo_ibge"},
                 {"xPais_215", "destinatario_pais"},
                 {"email_608", "destinatario_email"}});
    }

    void RetiradaEValores()
    {
        // The pickup place is sent in layout 2.00 and when the row says that it differs; the two
        // totals after it go in every layout and kind.
        Colunas({{"cnpj_217", "retirada_cnpj"},
                 {"xNome_219", "retirada_razao_social"},
                 {"xLgr_220", "retirada_endereco"},
                 {"nro_221", "retirada_numero"},
                 {"xBairro_223", "retirada_bairro"},
                 {"cMun_224", "retirada_cidade_cod_ibge"},
                 {"xMun_225", "retirada_cidade"},
                 {"uf_226", "retirada_uf"}},
                l2 && v.Inteiro("retirada_diferente") == 1);
        Colunas({{"vTPrest_228", "valor_prestacao_servico_total"}, {"vRec_229", "valor_prestacao_serv_receber"}});
    }

    // Each CST's group, and where it has one its exemption's relief and
    // benefit code (from layout 3.00 on).
    void GrupoIcms(bool grupo, std::initializer_list<CampoColuna> campos, const char* desoneracao = nullptr,
                   const char* beneficio = nullptr)
    {
        // The relief and benefit names must be passed together, since the first alone is tested.
        // Their condition adds the layout to the group's own, so 2.00 gets the group without them.
        Colunas(campos, grupo);
        if (desoneracao)
            Colunas({{desoneracao, "valor_desoneracao_icms"}, {beneficio, "codigo_beneficio_icms"}}, l34 && grupo);
    }

    void Icms()
    {
        // Decides between the two CST 90 groups by comparing the state where the carriage starts
        // with the issuer's.
        const bool inicioNoEmitente = v.Texto("cidade_ini_UF") == v.Texto("emitente_uf");
        const bool cst4x = CstEm({"40", "41", "51"});
        const bool cst90 = CstEm({"90"});
        // A CT-e has one CST, so of the groups below those that match it take the columns and the
        // rest are appended without values. The same base, rate and value columns feed each group
        // under its own field names.
        GrupoIcms(CstEm({"00"}), {{"cst_609", "icms_cst"}, {"vBC_610", "icms_base_calculo"},
                                  {"pICMS_611", "icms_aliquota"}, {"vICMS_612", "icms_valor"}});
        GrupoIcms(CstEm({"20"}),
                  {{"cst_613", "icms_cst"}, {"pRedBC_614", "icms_aliquota_reducao"}, {"vBC_615", "icms_base_calculo"},
                   {"pICMS_616", "icms_aliquota"}, {"vICMS_617", "icms_valor"}},
                  "vICMSDeson_522", "cBenef_523");
        GrupoIcms(cst4x, {{"cst_618", "icms_cst"}});
        GrupoIcms(CstEm({"40", "41", "51", "45"}), {}, "vICMSDeson_524", "cBenef_525");
        // For CST 60 the general base, rate and value columns are written as the tax already
        // withheld.
        GrupoIcms(CstEm({"60"}),
                  {{"cst_619", "icms_cst"}, {"vBCSTRet_620", "icms_base_calculo"}, {"vICMSSTRet_621", "icms_valor"},
                   {"pICMSSTRet_622", "icms_aliquota"}},
                  "vICMSDeson_526", "cBenef_527");
        // With the issuer in SP, a carriage starting in SP fills fields 624 to 628, and one
        // starting in MG fills 630 to 634. The two conditions are opposites, so both groups cannot
        // be filled at once.
        GrupoIcms(cst90 && inicioNoEmitente,
                  {{"cst_624", "icms_cst"}, {"pRedBC_625", "icms_aliquota_reducao"}, {"vBC_626", "icms_base_calculo"},
                   {"pICMS_627", "icms_aliquota"}, {"vICMS_628", "icms_valor"}},
                  "vICMSDeson_528", "cBenef_529");
        GrupoIcms(cst90 && !inicioNoEmitente,
                  {{"cst_630", "icms_cst"}, {"pRedBCOutraUF_631", "icms_aliquota_reducao"},
                   {"vBCOutraUF_632", "icms_base_calculo"}, {"pICMSOutraUF_633", "icms_aliquota"},
                   {"vICMSOutraUF_634", "icms_valor"}},
                  "vICMSDeson_530", "cBenef_531");
        Add("indSN_635", SeCTe(simples, 1));
        Add("infAdFisco_267", v("observacoes_fisco"));
    }

    // The reform's IBS and CBS; deferrals, returns and reductions only when
    // there are any, the regular taxation only when it applies.
    void IbsCbs()
    {
        // Comes from the caller's options, not from the row, and switches the whole block's values
        // on or off.
        const bool reforma = opcoes_.reformaTributariaAtiva;
        // Regular taxation depends on the reform as well: its flag in the row has no effect while
        // the reform is off.
        const bool regular = reforma && v.Inteiro("ind_gtribregular") == 1;
        // A zero is left without a value: a deferral of 0 would announce a group that does not
        // exist, while 10 is written as it is.
        auto positivo = [&](const char* campo, const char* coluna) {
            Add(campo, SeCTe(reforma && v.Numero(coluna) > 0, v(coluna)));
        };
        Colunas({{"CST_1580", "ibscbs_cst"},
                 {"cClassTrib_1581", "ibscbs_cclasstrib"},
                 {"vIBS_1628", "ibs_valor"},
                 {"vBC_1582", "ibscbs_base_calculo"},
                 {"pIBSUF_1583", "ibs_uf_aliquota"}},
                reforma);
        // The state's, the city's and the CBS's deferral, return and reduction
        // follow the same shape.
        struct Esfera {
            const char* pDif;
            const char* vDif;
            const char* vDevTrib;
            const char* pRedAliq;
            const char* pAliqEfet;
            const char* prefixo;
            CampoColuna valor;
            // The rate that opens the next sphere, written at the end of this one because the
            // layout puts pIBSMun_1590 right after vIBSUF_1589.
            CampoColuna aliquotaSeguinte;
        };
        // The prefix completes the column names: "ibs_uf" and "_perc_diferimento" give
        // ibs_uf_perc_diferimento for pDif_1584. The state's own rate is written before the loop,
        // and the CBS, being last, has no following rate.
        const Esfera esferas[] = {
            {"pDif_1584", "vDif_1585", "vDevTrib_1586", "pRedAliq_1587", "pAliqEfet_1588", "ibs_uf",
             {"vIBSUF_1589", "ibs_uf_valor"}, {"pIBSMun_1590", "ibs_mun_aliquota"}},
            {"pDif_1591", "vDif_1592", "vDevTrib_1593", "pRedAliq_1594", "pAliqEfet_1595", "ibs_mun",
             {"vIBSMun_1596", "ibs_mun_valor"}, {"pCBS_1597", "cbs_aliquota"}},
            {"pDif_1598", "vDif_1599", "vDevTrib_1600", "pRedAliq_1601", "pAliqEfet_1602", "cbs",
             {"vCBS_1603", "cbs_valor"}, {nullptr, nullptr}},
        };
        for (const Esfera& e : esferas) {
            const QByteArray p = e.prefixo;
            positivo(e.pDif, (p + "_perc_diferimento").constData());
            positivo(e.vDif, (p + "_valor_diferimento").constData());
            positivo(e.vDevTrib, (p + "_valor_devolvido").constData());
            positivo(e.pRedAliq, (p + "_perc_reducao").constData());
            // Written with the reform even when it is zero, unlike the four fields before it.
            Add(e.pAliqEfet, SeCTe(reforma, v((p + "_aliquota_efetiva").constData())));
            Colunas({e.valor}, reforma);
            // Skips the CBS, whose null name must not reach Colunas.
            if (e.aliquotaSeguinte.campo)
                Colunas({e.aliquotaSeguinte}, reforma);
        }
        Colunas({{"CSTReg_1604", "tribreg_cst"},
                 {"cClassTribReg_1605", "tribreg_cclasstrib"},
                 {"pAliqEfetRegIBSUF_1606", "tribreg_aliq_ibs_uf"},
                 {"vTribRegIBSUF_1607", "tribreg_valor_ibs_uf"},
                 {"pAliqEfetRegIBSMun_1608", "tribreg_aliq_ibs_mun"},
                 {"vTribRegIBSMun_1609", "tribreg_valor_ibs_mun"},
                 {"pAliqEfetRegCBS_1610", "tribreg_aliq_cbs"},
                 {"vTribRegCBS_1611", "tribreg_valor_cbs"}},
                regular);
        // Presumed credits and government purchases are not issued by the
        // company's carriers.
        for (const char* campo : {"cCredPres_1612", "pCredPres_1613", "vCredPres_1614", "vCredPresCondSus_1615",
                                  "cCredPres_1616", "pCredPres_1617", "vCredPres_1618", "vCredPresCondSus_1619",
                                  "pAliqIBSUF_1622", "vTribIBSUF_1623", "pAliqIBSMun_1624", "vTribIBSMun_1625",
                                  "pAliqCBS_1626", "vTribCBS_1627"})
            Add(campo, {});
        // Fields go in the order the layout expects, not by number, so 1621 closes the block after
        // 1627.
        Colunas({{"vTotDFe_1621", "valor_total_dfe"}}, reforma);
    }

    void CargaECobranca()
    {
        // The invoice takes the CT-e's own number, and its original amount is the total of the
        // service.
        Colunas({{"vCarga_671", "valor_total_carga"},
                 {"proPred_271", "produto_predominante"},
                 {"versaoModal_636", "versao_modal"},
                 {"nfat_637", "numero_documento"},
                 {"vOrig_638", "valor_prestacao_servico_total"}},
                tipo03);
        // No discount is given, which is why vLiq below repeats the column used for vOrig.
        Add("vDesc_639", {});
        Colunas({{"vLiq_640", "valor_prestacao_servico_total"}}, tipo03);
    }

    // A substitute CT-e names the original, whether the payer changes, and
    // the payer's own document; the earlier layouts also the annulment.
    void Substituicao()
    {
        // Each condition contains the one before: a substitute, then a payer who is an ICMS
        // contributor, then one whose document is described field by field.
        const bool subContribuinte = sub && v.Inteiro("ctesub_tomador_icms") == 1;
        const bool subInfTomador = subContribuinte && v.Inteiro("ctesub_inf_nfe_cte_tomador") == 1;
        Add("chcte_452", SeCTe(sub, v("ctesub_ch_acesso_cte_original")));
        // A conditional expression and not SeCTe, whose arguments are evaluated first:
        // AlteraTomador queries the database and should run just for a 4.00 substitute.
        Add("indAlteraToma_1412", l4 && sub ? AlteraTomador(v) : QVariant());
        // The payer's NF-e is accepted in all three layouts, whereas the payer's CT-e in
        // refCTe_463 stops before 4.00.
        Add("refNFe_454",
            SeCTe(subContribuinte && v.Inteiro("ctesub_chv_nfe_emitido_tomador") == 1, v("ctesub_ch_acesso_nfe")));
        Add("refCTe_463",
            SeCTe(!l4 && subContribuinte && v.Inteiro("ctesub_chv_cte_emitido_tomador") == 1, v("ctesub_ch_acesso_cte")));
        Colunas({{"cnpj_456", "ctesub_cnpj"},
                 {"mod_457", "ctesub_modelo_documento"},
                 {"serie_458", "ctesub_serie"},
                 {"nro_460", "ctesub_numero_documento"},
                 {"valor_461", "ctesub_valor_documento"},
                 {"dEmi_462", "ctesub_data_emissao"}},
                subInfTomador);
        // For a payer who is not a contributor. The null test keeps an unknown flag from passing
        // as an explicit 0.
        Add("refCTeAnu_465",
            SeCTe(l2 && sub && v.Inteiro("ctesub_tomador_icms") == 0 && !v("ctesub_tomador_icms").isNull(),
                  v("ctesub_ch_acesso_anulacao")));
        // Annulment CT-es (kind 2) belong to the layouts before 4.00.
        Colunas({{"chCTe_509", "cteanu_ch_acesso_anulada"}, {"dEmi_510", "cteanu_data_declara_nao_icms"}},
                !l4 && tipo == 2);
    }

    void RodoviarioEDifal()
    {
        Colunas({{"rntrc_305", "mrodo_rntrc"}}, tipo03);
        // Delivery forecast and full-load flag leave the road block after 2.00, while the
        // carrier's registration before them stays in every layout.
        Colunas({{"dPrev_306", "mrodo_data_previsao_entrega"}, {"lota_307", "mrodo_lotacao"}}, l2 && tipo03);
        Colunas({{"CIOT_1001", "registro_ciot"}}, l2);
        Colunas({{"xNome_354", "mrodo_motorista_nome"}, {"cpf_355", "mrodo_cpf"}});
        Colunas({{"chave_467", "chave_acesso_complemento"}}, l2);
        // The destination's rate decides for all eight fields: with 18 they all go, zeros
        // included, and with 0 none has a value.
        Colunas({{"vBCUFFim_676", "difa_base_calc_uf_destino"},
                 {"pICMSUFFim_677", "difa_aliquota_uf_destino"},
                 {"pICMSInter_678", "difa_aliquota_interestadual"},
                 {"pICMSInterPart_679", "difa_percentual_partilha"},
                 {"vICMSUFFim_680", "difa_valor_icms_uf_destino"},
                 {"vICMSUFIni_681", "difa_valor_icms_uf_inicio"},
                 {"pFCPUFFim_682", "difa_percentual_combate_pobre"},
                 {"vFCPUFFim_683", "difa_valor_combate_pobreza"}},
                v.Numero("difa_aliquota_uf_destino") > 0);
    }

    void ResponsavelTecnico()
    {
        Colunas({{"CNPJ_471", "cnpj_resp_tecnico"},
                 {"xContato_472", "nome_resp_tecnico"},
                 {"email_473", "email_resp_tecnico"},
                 {"fone_474", "fone_resp_tecnico"}});
        // Depends on the company's flag alone, while the hash below also needs the code from the
        // options.
        Colunas({{"idCSRT_475", "id_csrt_resp_tecnico"}}, enviaHash);
        // Of the key this record writes, whatever key the caller had.
        const bool hash = enviaHash && !opcoes_.codigoCSRT.isEmpty();
        // The hash is computed over the key in this row, the same one written in id_3, so the two
        // agree. Without the flag or the code the field has no value.
        Add("hashCSRT_476", hash ? QVariant(HashCSRT(opcoes_.codigoCSRT, v.Texto("chave_acesso"))) : QVariant());
    }

    // Has to stay ahead of leiaute, which the constructor computes from it.
    const ColunasCTe v;
    const OpcoesRegistroCTe& opcoes_;
    const Leiaute leiaute;
    // Set once in the constructor and read by the block methods; none has a default, so a new flag
    // must be assigned there.
    bool l2, l4, l34, componente, tipo03, terceiro, producao, simples, sub, enviaHash;
    int tipo, papel;
    tx2::LinhaTX2 r_;
};

} // namespace

tx2::LinhaTX2 RegistroPrincipalCTe(double idCte, const OpcoesRegistroCTe& opcoes)
{
    // The left join keeps a CT-e whose company has no parameters row: the technical contact comes
    // out null and the hash flag becomes 0.
    const auto linhas = LinhasCTe(QStringLiteral(
        "SELECT V.*, P.CNPJ_RESP_TECNICO, P.NOME_RESP_TECNICO, P.EMAIL_RESP_TECNICO, P.FONE_RESP_TECNICO, "
        "P.ID_CSRT_RESP_TECNICO, NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH_RESP_TECNICO, V.ID_CTE "
        "FROM VORNA_FIS.V_CTE V LEFT JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA "
        "WHERE V.ID_CTE = :ID_CTE"), idCte);
    // An unknown id gives an empty record, which the caller can tell from a written one because
    // that has at least id_cte.
    if (linhas.empty())
        return {};
    // The writer lives for this one expression, so the row and the options it was given outlast
    // it.
    return EscritorRegistroPrincipal(linhas.front(), opcoes).Escreve();
}

} // namespace ne::edoc::cte
