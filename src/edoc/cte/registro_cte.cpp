#include "edoc/cte/registro_cte.h"

#include "edoc/cte/consultas_cte.h"
#include "edoc/csrt_edoc.h"
#include "edoc/retornos_sefaz.h"

namespace ne::edoc::cte {
namespace {

// The authorisers compare the parties' names in homologation with this very
// literal (rejections 646 to 649), in every layout.
const QString kTextoHomologacao = QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

// The payer's state-registration indicator: 9 not a contributor, 2 exempt,
// 1 a contributor; none when the party's flag is unknown.
QVariant IndicadorIETomador(const ColunasCTe& v, int papel)
{
    static const char* const kFlags[] = {"rem_naocontribuinte_icms", "exp_naocontribuinte_icms",
                                         "rec_naocontribuinte_icms", "dest_naocontribuinte_icms",
                                         "tom_naocontribuinte_icms"};
    static const char* const kInscricoes[] = {"remetente_inscricao_estadual", "expedidor_inscricao_estadual",
                                              "recebedor_inscricao_estadual", "destinatario_inscri_estadual",
                                              "tomador_inscricao_estadual"};
    if (papel < 0 || papel > 4)
        return {};
    const QVariant flag = v(kFlags[papel]);
    if (flag.isNull())
        return {};
    if (flag.toInt() == 1)
        return 9;
    if (flag.toInt() != 0)
        return {};
    return v.Texto(kInscricoes[papel]).toUpper() == u"ISENTO" ? 2 : 1;
}

// A substitute may change who pays: 1 when the payer's role or entity
// differs from the substituted CT-e's.
QVariant AlteraTomador(const ColunasCTe& v)
{
    const auto substituido = LinhasCTe(QStringLiteral("SELECT TOMADOR_PAPEL, TOMADOR_ID_ENTIDADE, ID_CTE FROM VORNA_FIS.CTE "
                                                      "WHERE ID_CTE = :ID_CTE"),
                                       v("id_cte_substituido").toDouble());
    if (substituido.empty())
        return {};
    const ColunasCTe s(substituido.front());
    const bool alterado = s.Inteiro("tomador_papel") != v.Inteiro("tomador_papel") ||
                          s("tomador_id_entidade").toDouble() != v("tomador_id_entidade").toDouble();
    return SeCTe(alterado, 1);
}

} // namespace

Leiaute LeiauteDaVersao(const QString& versaoModal)
{
    const QString versao = versaoModal.trimmed();
    if (versao == u"4.00")
        return Leiaute::V400;
    if (versao == u"3.00")
        return Leiaute::V300;
    return Leiaute::V200;
}

tx2::LinhaTX2 RegistroPrincipalCTe(double idCte, const OpcoesRegistroCTe& opcoes)
{
    const auto linhas = LinhasCTe(QStringLiteral(
        "SELECT V.*, P.CNPJ_RESP_TECNICO, P.NOME_RESP_TECNICO, P.EMAIL_RESP_TECNICO, P.FONE_RESP_TECNICO, "
        "P.ID_CSRT_RESP_TECNICO, NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH_RESP_TECNICO, V.ID_CTE "
        "FROM VORNA_FIS.V_CTE V LEFT JOIN VORNA_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = V.CODIGO_EMPRESA "
        "WHERE V.ID_CTE = :ID_CTE"), idCte);
    if (linhas.empty())
        return {};
    const ColunasCTe v(linhas.front());
    const Leiaute leiaute = LeiauteDaVersao(v.Texto("versao_modal"));
    const bool l2 = leiaute == Leiaute::V200;
    const bool l4 = leiaute == Leiaute::V400;
    const bool l34 = !l2;
    const bool componente = opcoes.caminho == CaminhoCTe::Componente;
    const int tipo = v.Inteiro("tipo_cte");
    const bool tipo03 = tipo == 0 || tipo == 3;
    const QVariant papelValor = v("tomador_papel");
    const int papel = papelValor.isNull() ? -1 : papelValor.toInt();
    const bool terceiro = papel == 4;
    const bool producao = v.Inteiro("tipo_ambiente") == 1;
    const bool simples = v.Inteiro("icms_simples_nacional") == 1;
    const QString cst = v.Texto("icms_cst");
    auto cstEm = [&](std::initializer_list<const char*> codigos) {
        if (simples)
            return false;
        for (const char* codigo : codigos)
            if (cst == QLatin1String(codigo))
                return true;
        return false;
    };
    const bool inicioNoEmitente = v.Texto("cidade_ini_UF") == v.Texto("emitente_uf");
    const bool cst00 = cstEm({"00"}), cst20 = cstEm({"20"}), cst4x = cstEm({"40", "41", "51"}),
               cst4x45 = cstEm({"40", "41", "51", "45"}), cst60 = cstEm({"60"});
    const bool cst90Ini = cstEm({"90"}) && inicioNoEmitente, cst90Outra = cstEm({"90"}) && !inicioNoEmitente;
    const bool difal = v.Numero("difa_aliquota_uf_destino") > 0;
    const bool retirada = l2 && v.Inteiro("retirada_diferente") == 1;
    const bool sub = tipo == 3;
    const bool subContribuinte = sub && v.Inteiro("ctesub_tomador_icms") == 1;
    const bool subInfTomador = subContribuinte && v.Inteiro("ctesub_inf_nfe_cte_tomador") == 1;
    const bool enviaHash = v.Inteiro("envia_hash_resp_tecnico") == 1;

    // The parties' names say in homologation that the CT-e is worth nothing;
    // the manager server's 4.00 layout takes the sender's name instead.
    auto nome = [&](const char* coluna) -> QVariant {
        if (producao)
            return v(coluna);
        if (l4)
            return componente ? QVariant(kTextoHomologacao) : v("remetente_razao_social");
        return kTextoHomologacao;
    };
    auto nomeComDocumento = [&](const char* prefixo) -> QVariant {
        const QByteArray p = prefixo;
        if (v((p + "_cnpj").constData()).isNull() && v((p + "_cpf").constData()).isNull())
            return {};
        return nome((p + "_razao_social").constData());
    };
    auto icms = [&](bool grupo, const char* coluna) { return SeCTe(grupo, v(coluna)); };
    auto isencao = [&](bool grupo, const char* coluna) { return SeCTe(l34 && grupo, v(coluna)); };
    auto tomador = [&](const char* coluna) { return SeCTe(terceiro, v(coluna)); };

    tx2::LinhaTX2 r;
    auto add = [&r](const char* campo, const QVariant& valor) { r.emplace_back(QString::fromLatin1(campo), valor); };
    add("versao_2", l2 ? QVariant(QStringLiteral("2.00")) : v("versao_modal"));
    add("id_3", QStringLiteral("CTe") + v.Texto("chave_acesso"));
    add("cUF_5", v("emitente_uf_codigo_ibge"));
    add("cCT_6", v("cct"));
    add("CFOP_7", v("cfop"));
    add("natOp_8", v("cfop_descricao"));
    add("forpag_9", SeCTe(l2, v("forma_pagamento")));
    add("mod_10", v("modelo_documento_fiscal"));
    add("serie_11", v("serie"));
    add("nCT_12", v("numero_documento"));
    add("dhEmi_13", l2 ? v("data_emissao_formatada")
                       : QVariant(DataHoraSefazNoFuso(v.Texto("data_emissao_formatada") + v.Texto("fuso_horario"))));
    add("tpImp_14", v("tipo_impressao"));
    add("tpEmis_15", v("forma_emissao"));
    add("cDV_16", v("chave_acesso_dv"));
    add("tpAmb_17", v("tipo_ambiente"));
    add("tpCTE_18", v("tipo_cte"));
    add("chCTE_1414", SeCTe(leiaute == Leiaute::V300 && tipo == 1, v("chave_acesso_complemento")));
    add("procEmi_19", v("processo_emissao_cte"));
    add("verProc_20", v("processo_emissao_cte_versao"));
    add("RefCTE_21", SeCTe(l2, v("chave_acesso_referenciado")));
    add("cMunEnv_672", v("emitente_cidade_codigo_ibge"));
    add("xMunEnv_673", v("emitente_cidade"));
    add("UFEnv_674", v("emitente_uf"));
    add("modal_25", v("modal"));
    add("tpServ_26", v("tipo_servico"));
    add("cMunIni_27", v("cidade_ini_cMun"));
    add("xMunIni_28", v("cidade_ini_xMun"));
    add("UFini_29", v("cidade_ini_UF"));
    add("cMunFim_30", v("cidade_fim_cMun"));
    add("xMunFim_31", v("cidade_fim_xMun"));
    add("UFFim_32", v("cidade_fim_UF"));
    add("retira_33", v("retira"));
    add("indIEToma_1406", l34 ? IndicadorIETomador(v, papel) : QVariant());
    add("toma_36", SeCTe(papel >= 0 && papel <= 3, papel));
    add("toma_38", SeCTe(terceiro, papel));
    add("cnpj_39", tomador("tomador_cnpj"));
    add("cpf_40", tomador("tomador_cpf"));
    add("IE_41", tomador("tomador_inscricao_estadual"));
    add("xNome_42", tomador("tomador_razao_social"));
    add("xFant_43", tomador("tomador_nome_fantasia"));
    add("fone_44", tomador("tomador_telefone"));
    add("xlgr_46", tomador("tomador_logradouro"));
    add("nro_47", tomador("tomador_numero"));
    add("xcpl_48", tomador("tomador_complemento"));
    add("xBairro_49", tomador("tomador_bairro"));
    add("cMun_50", tomador("tomador_cidade_codigo_ibge"));
    add("xMun_51", tomador("tomador_cidade"));
    add("cep_52", tomador("tomador_cep"));
    add("uf_53", tomador("tomador_uf"));
    add("cPais_54", tomador("tomador_pais_codigo_ibge"));
    add("xPais_55", tomador("tomador_pais"));
    add("Email_601", tomador("tomador_email"));
    add("dhCont_602", v.Texto("contingencia_data").isEmpty()
                          ? v("contingencia_data")
                          : QVariant(DataHoraSefazNoFuso(v.Texto("contingencia_data"))));
    add("xJust_603", v("contingencia_justificativa"));
    add("xObs_87", v("observacoes_gerais"));
    add("cnpj_95", v("emitente_cnpj"));
    add("ie_96", v("emitente_inscricao_estadual"));
    add("xNome_97", nome("emitente_razao_social"));
    add("xFant_98", v("emitente_nome_fantasia"));
    add("xLgr_100", v("emitente_logradouro"));
    add("nro_101", v("emitente_numero"));
    add("xCpl_102", v("emitente_complemento"));
    add("xBairro_103", v("emitente_bairro"));
    add("cMun_104", v("emitente_cidade_codigo_ibge"));
    add("xMun_105", v("emitente_cidade"));
    add("cep_106", v("emitente_cep"));
    add("uf_107", v("emitente_uf"));
    add("fone_110", v("emitente_fone"));
    add("CRT_1573", SeCTe(l4, v("regime_tributario")));
    add("cnpj_112", v("remetente_cnpj"));
    add("cpf_113", v("remetente_cpf"));
    add("ie_114", v("remetente_inscricao_estadual"));
    add("xNome_115", l4 && !componente ? v("remetente_razao_social") : nome("remetente_razao_social"));
    add("xFant_116", v("remetente_nome_fantasia"));
    add("fone_117", v("remetente_fone"));
    add("xLgr_119", v("remetente_logradouro"));
    add("nro_120", v("remetente_numero"));
    add("xCpl_121", v("remetente_complemento"));
    add("xBairro_122", v("remetente_bairro"));
    add("cMun_123", v("remetente_cidade_codigo_ibge"));
    add("xMun_124", v("remetente_cidade"));
    add("cep_125", v("remetente_cep"));
    add("uf_126", v("remetente_uf"));
    add("cPais_127", v("remetente_pais_codigo_ibge"));
    add("xPais_128", v("remetente_pais"));
    add("email_604", v("remetente_email"));
    add("cnpj_165", v("expedidor_cnpj"));
    add("cpf_166", v("expedidor_cpf"));
    add("ie_167", v("expedidor_inscricao_estadual"));
    add("xNome_168", nomeComDocumento("expedidor"));
    add("fone_169", v("expedidor_fone"));
    add("xLgr_171", v("expedidor_endereco"));
    add("nro_172", v("expedidor_numero"));
    add("xCpl_173", v("expedidor_complemento"));
    add("xBairro_174", v("expedidor_bairro"));
    add("cMun_175", v("expedidor_cidade_codigo_ibge"));
    add("xMun_176", v("expedidor_cidade"));
    add("CEP_177", v("expedidor_cep"));
    add("UF_178", v("expedidor_uf"));
    add("cpais_179", v("expedidor_pais_codigo_ibge"));
    add("xPais_180", v("expedidor_pais"));
    add("cnpj_182", v("recebedor_cnpj"));
    add("cpf_183", v("recebedor_cpf"));
    add("ie_184", v("recebedor_inscricao_estadual"));
    add("xNome_185", nomeComDocumento("recebedor"));
    add("fone_186", v("recebedor_fone"));
    add("xLgr_188", v("recebedor_endereco"));
    add("nro_189", v("recebedor_numero"));
    add("xCpl_190", v("recebedor_complemento"));
    add("xBairro_191", v("recebedor_bairro"));
    add("cMun_192", v("recebedor_cidade_codigo_ibge"));
    add("xMun_193", v("recebedor_cidade"));
    add("CEP_194", v("recebedor_cep"));
    add("UF_195", v("recebedor_uf"));
    add("cpais_196", v("recebedor_pais_codigo_ibge"));
    add("xPais_197", v("recebedor_pais"));
    add("cnpj_199", v("destinatario_cnpj"));
    add("cpf_200", v("destinatario_cpf"));
    add("ie_201", v("destinatario_inscri_estadual"));
    add("xNome_202", nome("destinatario_razao_social"));
    add("fone_203", v("destinatario_fone"));
    add("isuf_204", v("destinatario_isuf"));
    add("xLgr_206", v("destinatario_logradouro"));
    add("nro_207", v("destinatario_numero"));
    add("xCpl_208", v("destinatario_complemento"));
    add("xBairro_209", v("destinatario_bairro"));
    add("cMun_210", v("destinatario_cidade_cod_ibge"));
    add("xMun_211", v("destinatario_cidade"));
    add("cep_212", v("destinatario_cep"));
    add("uf_213", v("destinatario_uf"));
    add("cPais_214", v("destinatario_pais_codigo_ibge"));
    add("xPais_215", v("destinatario_pais"));
    add("email_608", v("destinatario_email"));
    add("cnpj_217", SeCTe(retirada, v("retirada_cnpj")));
    add("xNome_219", SeCTe(retirada, v("retirada_razao_social")));
    add("xLgr_220", SeCTe(retirada, v("retirada_endereco")));
    add("nro_221", SeCTe(retirada, v("retirada_numero")));
    add("xBairro_223", SeCTe(retirada, v("retirada_bairro")));
    add("cMun_224", SeCTe(retirada, v("retirada_cidade_cod_ibge")));
    add("xMun_225", SeCTe(retirada, v("retirada_cidade")));
    add("uf_226", SeCTe(retirada, v("retirada_uf")));
    add("vTPrest_228", v("valor_prestacao_servico_total"));
    add("vRec_229", v("valor_prestacao_serv_receber"));
    add("cst_609", icms(cst00, "icms_cst"));
    add("vBC_610", icms(cst00, "icms_base_calculo"));
    add("pICMS_611", icms(cst00, "icms_aliquota"));
    add("vICMS_612", icms(cst00, "icms_valor"));
    add("cst_613", icms(cst20, "icms_cst"));
    add("pRedBC_614", icms(cst20, "icms_aliquota_reducao"));
    add("vBC_615", icms(cst20, "icms_base_calculo"));
    add("pICMS_616", icms(cst20, "icms_aliquota"));
    add("vICMS_617", icms(cst20, "icms_valor"));
    add("vICMSDeson_522", isencao(cst20, "valor_desoneracao_icms"));
    add("cBenef_523", isencao(cst20, "codigo_beneficio_icms"));
    add("cst_618", icms(cst4x, "icms_cst"));
    add("vICMSDeson_524", isencao(cst4x45, "valor_desoneracao_icms"));
    add("cBenef_525", isencao(cst4x45, "codigo_beneficio_icms"));
    add("cst_619", icms(cst60, "icms_cst"));
    add("vBCSTRet_620", icms(cst60, "icms_base_calculo"));
    add("vICMSSTRet_621", icms(cst60, "icms_valor"));
    add("pICMSSTRet_622", icms(cst60, "icms_aliquota"));
    add("vICMSDeson_526", isencao(cst60, "valor_desoneracao_icms"));
    add("cBenef_527", isencao(cst60, "codigo_beneficio_icms"));
    add("cst_624", icms(cst90Ini, "icms_cst"));
    add("pRedBC_625", icms(cst90Ini, "icms_aliquota_reducao"));
    add("vBC_626", icms(cst90Ini, "icms_base_calculo"));
    add("pICMS_627", icms(cst90Ini, "icms_aliquota"));
    add("vICMS_628", icms(cst90Ini, "icms_valor"));
    add("vICMSDeson_528", isencao(cst90Ini, "valor_desoneracao_icms"));
    add("cBenef_529", isencao(cst90Ini, "codigo_beneficio_icms"));
    add("cst_630", icms(cst90Outra, "icms_cst"));
    add("pRedBCOutraUF_631", icms(cst90Outra, "icms_aliquota_reducao"));
    add("vBCOutraUF_632", icms(cst90Outra, "icms_base_calculo"));
    add("pICMSOutraUF_633", icms(cst90Outra, "icms_aliquota"));
    add("vICMSOutraUF_634", icms(cst90Outra, "icms_valor"));
    add("vICMSDeson_530", isencao(cst90Outra, "valor_desoneracao_icms"));
    add("cBenef_531", isencao(cst90Outra, "codigo_beneficio_icms"));
    add("indSN_635", SeCTe(simples, 1));
    add("infAdFisco_267", v("observacoes_fisco"));
    if (componente) {
        // The reform's IBS and CBS; deferrals, returns and reductions only
        // when there are any, the regular taxation only when it applies.
        const bool reforma = opcoes.reformaTributariaAtiva;
        const bool regular = reforma && v.Inteiro("ind_gtribregular") == 1;
        auto ibs = [&](const char* coluna) { return SeCTe(reforma, v(coluna)); };
        auto positivo = [&](const char* coluna) { return SeCTe(reforma && v.Numero(coluna) > 0, v(coluna)); };
        auto regularColuna = [&](const char* coluna) { return SeCTe(regular, v(coluna)); };
        add("CST_1580", ibs("ibscbs_cst"));
        add("cClassTrib_1581", ibs("ibscbs_cclasstrib"));
        add("vIBS_1628", ibs("ibs_valor"));
        add("vBC_1582", ibs("ibscbs_base_calculo"));
        add("pIBSUF_1583", ibs("ibs_uf_aliquota"));
        add("pDif_1584", positivo("ibs_uf_perc_diferimento"));
        add("vDif_1585", positivo("ibs_uf_valor_diferimento"));
        add("vDevTrib_1586", positivo("ibs_uf_valor_devolvido"));
        add("pRedAliq_1587", positivo("ibs_uf_perc_reducao"));
        add("pAliqEfet_1588", ibs("ibs_uf_aliquota_efetiva"));
        add("vIBSUF_1589", ibs("ibs_uf_valor"));
        add("pIBSMun_1590", ibs("ibs_mun_aliquota"));
        add("pDif_1591", positivo("ibs_mun_perc_diferimento"));
        add("vDif_1592", positivo("ibs_mun_valor_diferimento"));
        add("vDevTrib_1593", positivo("ibs_mun_valor_devolvido"));
        add("pRedAliq_1594", positivo("ibs_mun_perc_reducao"));
        add("pAliqEfet_1595", ibs("ibs_mun_aliquota_efetiva"));
        add("vIBSMun_1596", ibs("ibs_mun_valor"));
        add("pCBS_1597", ibs("cbs_aliquota"));
        add("pDif_1598", positivo("cbs_perc_diferimento"));
        add("vDif_1599", positivo("cbs_valor_diferimento"));
        add("vDevTrib_1600", positivo("cbs_valor_devolvido"));
        add("pRedAliq_1601", positivo("cbs_perc_reducao"));
        add("pAliqEfet_1602", ibs("cbs_aliquota_efetiva"));
        add("vCBS_1603", ibs("cbs_valor"));
        add("CSTReg_1604", regularColuna("tribreg_cst"));
        add("cClassTribReg_1605", regularColuna("tribreg_cclasstrib"));
        add("pAliqEfetRegIBSUF_1606", regularColuna("tribreg_aliq_ibs_uf"));
        add("vTribRegIBSUF_1607", regularColuna("tribreg_valor_ibs_uf"));
        add("pAliqEfetRegIBSMun_1608", regularColuna("tribreg_aliq_ibs_mun"));
        add("vTribRegIBSMun_1609", regularColuna("tribreg_valor_ibs_mun"));
        add("pAliqEfetRegCBS_1610", regularColuna("tribreg_aliq_cbs"));
        add("vTribRegCBS_1611", regularColuna("tribreg_valor_cbs"));
        // Presumed credits and government purchases are not issued by the
        // company's carriers.
        for (const char* campo : {"cCredPres_1612", "pCredPres_1613", "vCredPres_1614", "vCredPresCondSus_1615",
                                  "cCredPres_1616", "pCredPres_1617", "vCredPres_1618", "vCredPresCondSus_1619",
                                  "pAliqIBSUF_1622", "vTribIBSUF_1623", "pAliqIBSMun_1624", "vTribIBSMun_1625",
                                  "pAliqCBS_1626", "vTribCBS_1627"})
            add(campo, {});
        add("vTotDFe_1621", ibs("valor_total_dfe"));
    }
    add("vCarga_671", SeCTe(tipo03, v("valor_total_carga")));
    add("proPred_271", SeCTe(tipo03, v("produto_predominante")));
    add("versaoModal_636", SeCTe(tipo03, v("versao_modal")));
    add("nfat_637", SeCTe(tipo03, v("numero_documento")));
    add("vOrig_638", SeCTe(tipo03, v("valor_prestacao_servico_total")));
    add("vDesc_639", {});
    add("vLiq_640", SeCTe(tipo03, v("valor_prestacao_servico_total")));
    add("chcte_452", SeCTe(sub, v("ctesub_ch_acesso_cte_original")));
    add("indAlteraToma_1412", l4 && sub ? AlteraTomador(v) : QVariant());
    add("refNFe_454", SeCTe(subContribuinte && v.Inteiro("ctesub_chv_nfe_emitido_tomador") == 1, v("ctesub_ch_acesso_nfe")));
    add("refCTe_463",
        SeCTe(!l4 && subContribuinte && v.Inteiro("ctesub_chv_cte_emitido_tomador") == 1, v("ctesub_ch_acesso_cte")));
    add("cnpj_456", SeCTe(subInfTomador, v("ctesub_cnpj")));
    add("mod_457", SeCTe(subInfTomador, v("ctesub_modelo_documento")));
    add("serie_458", SeCTe(subInfTomador, v("ctesub_serie")));
    add("nro_460", SeCTe(subInfTomador, v("ctesub_numero_documento")));
    add("valor_461", SeCTe(subInfTomador, v("ctesub_valor_documento")));
    add("dEmi_462", SeCTe(subInfTomador, v("ctesub_data_emissao")));
    add("refCTeAnu_465", SeCTe(l2 && sub && v.Inteiro("ctesub_tomador_icms") == 0 && !v("ctesub_tomador_icms").isNull(),
                            v("ctesub_ch_acesso_anulacao")));
    add("chCTe_509", SeCTe(!l4 && tipo == 2, v("cteanu_ch_acesso_anulada")));
    add("dEmi_510", SeCTe(!l4 && tipo == 2, v("cteanu_data_declara_nao_icms")));
    add("rntrc_305", SeCTe(tipo03, v("mrodo_rntrc")));
    add("dPrev_306", SeCTe(l2 && tipo03, v("mrodo_data_previsao_entrega")));
    add("lota_307", SeCTe(l2 && tipo03, v("mrodo_lotacao")));
    add("CIOT_1001", SeCTe(l2, v("registro_ciot")));
    add("xNome_354", v("mrodo_motorista_nome"));
    add("cpf_355", v("mrodo_cpf"));
    add("chave_467", SeCTe(l2, v("chave_acesso_complemento")));
    add("vBCUFFim_676", SeCTe(difal, v("difa_base_calc_uf_destino")));
    add("pICMSUFFim_677", SeCTe(difal, v("difa_aliquota_uf_destino")));
    add("pICMSInter_678", SeCTe(difal, v("difa_aliquota_interestadual")));
    add("pICMSInterPart_679", SeCTe(difal, v("difa_percentual_partilha")));
    add("vICMSUFFim_680", SeCTe(difal, v("difa_valor_icms_uf_destino")));
    add("vICMSUFIni_681", SeCTe(difal, v("difa_valor_icms_uf_inicio")));
    add("pFCPUFFim_682", SeCTe(difal, v("difa_percentual_combate_pobre")));
    add("vFCPUFFim_683", SeCTe(difal, v("difa_valor_combate_pobreza")));
    add("CNPJ_471", v("cnpj_resp_tecnico"));
    add("xContato_472", v("nome_resp_tecnico"));
    add("email_473", v("email_resp_tecnico"));
    add("fone_474", v("fone_resp_tecnico"));
    add("idCSRT_475", SeCTe(enviaHash, v("id_csrt_resp_tecnico")));
    // Of the key this record writes, whatever key the caller had.
    const bool hash = enviaHash && !opcoes.codigoCSRT.isEmpty();
    add("hashCSRT_476", hash ? QVariant(HashCSRT(opcoes.codigoCSRT, v.Texto("chave_acesso"))) : QVariant());
    add("id_cte", v("id_cte"));
    return r;
}

} // namespace ne::edoc::cte
