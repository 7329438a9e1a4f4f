#include "xml_import/fonte_mapeamento.h"

#include "core/string_utils.h"

#include "platform/data/database.h"
#include "platform/data/query.h"

#include <algorithm>
#include <utility>

namespace ne::xml_import {

using entry_invoice::RegrasCategoria;
using entry_invoice::TRetornaRegra;

namespace {

// A list bound at once never holds more keys than this.
constexpr int kChavesPorLista = 500;

bool Numerico(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// How a key is compared: numbers by value ("2001" and 2001.0 alike), text as it is.
QString Chave(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (Numerico(v))
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QString ChaveNumero(double v) { return QString::number(v, 'g', 15); }

QString Texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
double Numero(const QVariant& v) { return v.isNull() ? 0 : v.toDouble(); }
std::optional<double> Opcional(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toDouble();
}

QStringList SemRepeticao(const QStringList& chaves)
{
    QStringList unicas;
    QSet<QString> vistas;
    for (const QString& c : chaves)
        if (!c.isEmpty() && !vistas.contains(c)) {
            vistas.insert(c);
            unicas << c;
        }
    return unicas;
}

FonteMapeamento::Consulta Define(QString sql, bool numerica, std::vector<int> colunas = {0})
{
    FonteMapeamento::Consulta c;
    c.sql = std::move(sql);
    c.chaveNumerica = numerica;
    c.colunasChave = std::move(colunas);
    return c;
}

// Suppliers are registered with the CNPJ's mask; the document carries its
// digits.
const QString kEmitente = QStringLiteral("(SELECT F.CODIGO_FORNECEDOR FROM VORNA_MAT.FORNECEDOR F WHERE ") +
                          core::DocumentoSemMascaraSql(QStringLiteral("F.CGC")) + QStringLiteral(" = :CNPJ)");

} // namespace

FonteMapeamento::FonteMapeamento(data::Database& banco, ContextoMapeamento contexto, Modo modo)
    : banco_(banco), contexto_(std::move(contexto)), modo_(modo)
{
    // The supplier's products: of every supplier with the issuer's CNPJ, the
    // lowest supplier code first.
    materialFornecedor_ = Define(
        QStringLiteral("SELECT MF.CODIGO_MATERIAL, M.DESCRICAO NOME, MF.CODIGO_FORNECEDOR, "
                       "NVL(M.ID_CLASSIFICACAO_FISCAL, 0) ID_CLASSIFICACAO_FISCAL, MF.CODIGO_MATERIAL_FORNECEDOR "
                       "FROM VORNA_MAT.MATERIAL_FORNECEDOR MF "
                       "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = MF.CODIGO_MATERIAL "
                       "WHERE MF.CODIGO_FORNECEDOR IN ") +
            kEmitente +
            QStringLiteral(" AND MF.CODIGO_MATERIAL_FORNECEDOR IN (%IN%) "
                           "ORDER BY MF.CODIGO_MATERIAL_FORNECEDOR, MF.CODIGO_FORNECEDOR, "
                           "MF.SEQUENCIAL_MATERIAL_FORNECEDOR, MF.CODIGO_MATERIAL"),
        false, {4});
    cfop_ = Define(QStringLiteral("SELECT CODIGO_NATUREZA_OPERACAO_DE, CODIGO_NATUREZA_OPERACAO_PARA "
                                  "FROM VORNA_MAT.DEPARA_NATUREZA_OPERACAO "
                                  "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA AND CODIGO_NATUREZA_OPERACAO_DE IN (%IN%) "
                                  "ORDER BY CODIGO_NATUREZA_OPERACAO_DE, ID_DEPARA_NATUREZA_OPERACAO"),
                   false);
    icms_ = Define(QStringLiteral("SELECT CODIGO_ST_DE, CODIGO_ST_PARA FROM VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA "
                                  "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA AND CODIGO_ST_DE IN (%IN%) "
                                  "ORDER BY CODIGO_ST_DE, ID_DEPARA_ST"),
                   false);
    ipi_ = Define(QStringLiteral("SELECT CODIGO_SITUACAO_IPI_DE, CODIGO_SITUACAO_IPI_PARA "
                                 "FROM VORNA_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI "
                                 "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA AND CODIGO_SITUACAO_IPI_DE IN (%IN%) "
                                 "ORDER BY CODIGO_SITUACAO_IPI_DE, ID_DEPARA_ST_IPI"),
                  false);
    // The "Para" code's default rates for the company's PIS/COFINS regime
    // (non-cumulative unless the company says otherwise).
    pisCofins_ = Define(
        QStringLiteral("SELECT D.CODIGO_ST_PIS_COFINS_DE, D.CODIGO_ST_PIS_COFINS_PARA, "
                       "CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_PIS_NAO_CUMULATIVO "
                       "ELSE S.ALIQ_PIS_CUMULATIVO END ALIQ_PIS_DEFAULT, "
                       "CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_COFINS_NAO_CUMULATIVO "
                       "ELSE S.ALIQ_COFINS_CUMULATIVO END ALIQ_COFINS_DEFAULT "
                       "FROM VORNA_MAT.DEPARA_ST_PIS_COFINS D "
                       "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = :EMPRESA "
                       "LEFT JOIN VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S "
                       "ON S.CODIGO_SITUACAO_PIS_COFINS = D.CODIGO_ST_PIS_COFINS_PARA "
                       "WHERE D.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA AND D.CODIGO_ST_PIS_COFINS_DE IN (%IN%) "
                       "ORDER BY D.CODIGO_ST_PIS_COFINS_DE, D.ID_DEPARA_ST_PIS_COFINS"),
        false);
    // The supplier's entries of the materials, latest first.
    ultimaEntrada_ = Define(
        QStringLiteral("SELECT N.CODIGO_FORNECEDOR, I.CODIGO_MATERIAL, I.CODIGO_NATUREZA_OPERACAO, "
                       "I.SITUACAO_TRIBUTARIA_IPI FROM VORNA_MAT.ITEM_ENTRADA I "
                       "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
                       "WHERE N.CODIGO_FORNECEDOR IN ") +
            kEmitente +
            QStringLiteral(" AND I.CODIGO_MATERIAL IN (%IN%) "
                           "ORDER BY N.DATA_ENTRADA DESC, N.SEQUENCIAL_NOTA_ENTRADA DESC, I.SEQUENCIAL_ITEM_ENTRADA DESC"),
        true, {0, 1, 2});
    parametroCte_ = Define(
        QStringLiteral("SELECT UPPER(P.MATERIAL_DESCRICAO_DE) CHAVE, P.CODIGO_MATERIAL, P.UNIDADE_MEDIDA, "
                       "P.MATERIAL_DESCRICAO_DE, P.CST_ICMS, P.ALIQUOTA_ICMS, P.CST_IPI, P.ALIQUOTA_IPI, "
                       "P.CST_PIS_COFINS, P.ALIQUOTA_PIS, P.ALIQUOTA_COFINS, NVL(M.ID_CLASSIFICACAO_FISCAL, 0) "
                       "FROM VORNA_MAT.PARAMETRO_IMPORT_XML_CTE P "
                       "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL "
                       "WHERE P.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA AND UPPER(P.MATERIAL_DESCRICAO_DE) IN (%IN%) "
                       "ORDER BY P.ID_PARAMETRO_IMPORT_XML_CTE"),
        false);
    material_ = Define(QStringLiteral("SELECT M.CODIGO_MATERIAL, M.NOME, M.CODIGO_UNIDADE_MEDIDA, M.SITUACAO, "
                                      "NVL(M.APLICACAO_DIRETA, 0), NVL(M.CODIGO_ALMOXARIFADO, 0), "
                                      "NVL(M.ID_CLASSIFICACAO_FISCAL, 0) FROM VORNA_MAT.V_MATERIAL M "
                                      "WHERE M.CODIGO_MATERIAL IN (%IN%)"),
                       true);
    conversao_ = Define(QStringLiteral("SELECT C.CODIGO_MATERIAL, UPPER(C.UNIDADE_MEDIDA_CONVERSAO), C.FATOR_CONVERSAO "
                                       "FROM VORNA_MAT.V_CONVERSAO_UNIDADE C WHERE C.CODIGO_MATERIAL IN (%IN%) "
                                       "ORDER BY C.CODIGO_MATERIAL, C.UNIDADE_MEDIDA_CONVERSAO"),
                        true);
    estoque_ = Define(QStringLiteral("SELECT E.CODIGO_MATERIAL, E.CODIGO_ALMOXARIFADO, NVL(A.CODIGO_EMPRESA, 0) "
                                     "FROM VORNA_MAT.ESTOQUE E "
                                     "JOIN VORNA_MAT.V_ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO "
                                     "WHERE E.CODIGO_MATERIAL IN (%IN%) ORDER BY E.CODIGO_MATERIAL, E.CODIGO_ALMOXARIFADO"),
                      true);
    almoxarifado_ = Define(QStringLiteral("SELECT CODIGO_ALMOXARIFADO, NVL(CODIGO_EMPRESA, 0) FROM VORNA_MAT.V_ALMOXARIFADO "
                                          "WHERE CODIGO_ALMOXARIFADO IN (%IN%)"),
                           true);
    classificacao_ = Define(QStringLiteral("SELECT CCLASS_TRIB, ID_CCLASSTRIB FROM VORNA_FIS.CCLASSTRIB "
                                           "WHERE CCLASS_TRIB IN (%IN%) ORDER BY CCLASS_TRIB, ID_CCLASSTRIB"),
                            false);
}

void FonteMapeamento::Le(Consulta& consulta, const QStringList& chavesLista)
{
    const QStringList chaves = SemRepeticao(chavesLista);
    for (int inicio = 0; inicio < chaves.size(); inicio += kChavesPorLista) {
        const int fim = std::min<int>(chaves.size(), inicio + kChavesPorLista);
        QStringList nomes;
        for (int i = inicio; i < fim; ++i)
            nomes << QStringLiteral(":K%1").arg(i - inicio);
        data::Query q;
        q.SetDatabase(&banco_);
        q.SQL().SetText(QString(consulta.sql).replace(QStringLiteral("%IN%"), nomes.join(QStringLiteral(", "))));
        for (int i = inicio; i < fim; ++i) {
            data::Param& p = q.ParamByName(QStringLiteral("K%1").arg(i - inicio));
            if (consulta.chaveNumerica)
                p.SetAsFloat(chaves[i].toDouble());
            else
                p.SetAsString(chaves[i]);
        }
        if (consulta.sql.contains(u":CNPJ"))
            q.ParamByName(u"CNPJ").SetAsString(contexto_.cnpjEmitente);
        if (consulta.sql.contains(u":CATEGORIA"))
            q.ParamByName(u"CATEGORIA").SetAsInteger(contexto_.categoria);
        if (consulta.sql.contains(u":EMPRESA"))
            q.ParamByName(u"EMPRESA").SetAsFloat(contexto_.codigoEmpresa);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            LinhaBanco linha;
            linha.reserve(q.FieldCount());
            for (int i = 0; i < q.FieldCount(); ++i)
                linha.push_back(q.Fields(i).AsVariant());
            QStringList partes;
            for (int coluna : consulta.colunasChave)
                partes << Chave(linha[coluna]);
            consulta.linhas[partes.join(u'|')].push_back(std::move(linha));
        }
        for (int i = inicio; i < fim; ++i)
            consulta.lidas.insert(chaves[i]);
    }
}

const std::vector<LinhaBanco>& FonteMapeamento::Linhas(Consulta& consulta, const QString& chaveLista,
                                                       const QString& chave)
{
    static const std::vector<LinhaBanco> nenhuma;
    if (chaveLista.isEmpty())
        return nenhuma;
    if (modo_ == Modo::UmaPorConsulta) {
        consulta.linhas.clear();
        consulta.lidas.clear();
    }
    if (!consulta.lidas.contains(chaveLista))
        Le(consulta, {chaveLista});
    const auto it = consulta.linhas.constFind(chave);
    return it == consulta.linhas.cend() ? nenhuma : *it;
}

std::vector<LinhaBanco> FonteMapeamento::Todas(const QString& sql)
{
    data::Query q;
    q.SetDatabase(&banco_);
    q.SQL().SetText(sql);
    if (sql.contains(u":CNPJ"))
        q.ParamByName(u"CNPJ").SetAsString(contexto_.cnpjEmitente);
    if (sql.contains(u":CATEGORIA"))
        q.ParamByName(u"CATEGORIA").SetAsInteger(contexto_.categoria);
    if (sql.contains(u":EMPRESA"))
        q.ParamByName(u"EMPRESA").SetAsFloat(contexto_.codigoEmpresa);
    q.Open();
    std::vector<LinhaBanco> linhas;
    for (q.First(); !q.Eof(); q.Next()) {
        LinhaBanco linha;
        for (int i = 0; i < q.FieldCount(); ++i)
            linha.push_back(q.Fields(i).AsVariant());
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

void FonteMapeamento::LeMateriais(const QStringList& materiais)
{
    Le(material_, materiais);
    Le(conversao_, materiais);
    Le(estoque_, materiais);
    Le(ultimaEntrada_, materiais);
    QStringList almoxarifados;
    for (const QString& m : materiais)
        for (const LinhaBanco& l : material_.linhas.value(m))
            if (Numero(l[5]) != 0)
                almoxarifados << ChaveNumero(Numero(l[5]));
    Le(almoxarifado_, almoxarifados);
}

void FonteMapeamento::Prepara(const ChavesDocumento& chaves, const QString& ufOrigem, const QString& ufDestino)
{
    if (modo_ == Modo::UmaPorConsulta)
        return;
    Le(materialFornecedor_, chaves.produtos);
    QStringList materiais;
    for (const auto& linhas : std::as_const(materialFornecedor_.linhas))
        for (const LinhaBanco& l : linhas)
            materiais << Chave(l[0]);
    Le(cfop_, chaves.cfops);
    Le(icms_, chaves.cstsIcms);
    Le(ipi_, chaves.cstsIpi);
    Le(pisCofins_, chaves.cstsPisCofins);
    Le(classificacao_, chaves.classificacoes);
    Le(parametroCte_, {QStringLiteral("FRETE")});
    for (const auto& linhas : std::as_const(parametroCte_.linhas))
        for (const LinhaBanco& l : linhas)
            materiais << Chave(l[1]);
    materiais.sort();
    LeMateriais(SemRepeticao(materiais));
    LeTabelasDeCodigos();
    LeRegras(ufOrigem, ufDestino);
    UfFornecedor();
    UfEmpresa();
    ExcecaoUf(QString());
}

// ---- learned mappings ---------------------------------------------------------

std::optional<MaterialFornecedor> FonteMapeamento::MaterialDoFornecedor(const QString& produto)
{
    const auto& linhas = Linhas(materialFornecedor_, produto, produto);
    if (linhas.empty())
        return std::nullopt;
    const LinhaBanco& l = linhas.front();
    return MaterialFornecedor{Chave(l[0]), Texto(l[1]), Numero(l[2]), int(Numero(l[3]))};
}

std::optional<QString> FonteMapeamento::CfopAprendido(const QString& cfopDe)
{
    const auto& linhas = Linhas(cfop_, cfopDe, cfopDe);
    return linhas.empty() ? std::nullopt : std::optional<QString>(Texto(linhas.front()[1]));
}

std::optional<QString> FonteMapeamento::IcmsAprendido(const QString& cstDe)
{
    const auto& linhas = Linhas(icms_, cstDe, cstDe);
    return linhas.empty() ? std::nullopt : std::optional<QString>(Texto(linhas.front()[1]));
}

std::optional<QString> FonteMapeamento::IpiAprendido(const QString& cstDe3)
{
    const auto& linhas = Linhas(ipi_, cstDe3, cstDe3);
    return linhas.empty() ? std::nullopt : std::optional<QString>(Texto(linhas.front()[1]));
}

std::optional<PisCofinsAprendido> FonteMapeamento::PisCofinsDoCst(const QString& cstDe)
{
    const auto& linhas = Linhas(pisCofins_, cstDe, cstDe);
    if (linhas.empty())
        return std::nullopt;
    const LinhaBanco& l = linhas.front();
    return PisCofinsAprendido{Texto(l[1]), Numero(l[2]), Numero(l[3])};
}

std::optional<QString> FonteMapeamento::UltimoIpi(double fornecedor, const QString& material, const QString& cfop)
{
    bool numero = false;
    const double codigo = material.trimmed().toDouble(&numero);
    if (!numero)
        return std::nullopt;
    const QString chaveMaterial = ChaveNumero(codigo);
    const QString chave = ChaveNumero(fornecedor) + u'|' + chaveMaterial + u'|' + cfop;
    const auto& linhas = Linhas(ultimaEntrada_, chaveMaterial, chave);
    return linhas.empty() ? std::nullopt : std::optional<QString>(Texto(linhas.front()[3]));
}

std::optional<ParametroCte> FonteMapeamento::ParametroDaLinha(const QString& descricao)
{
    const QString chave = descricao.toUpper();
    const auto& linhas = Linhas(parametroCte_, chave, chave);
    if (linhas.empty())
        return std::nullopt;
    const LinhaBanco& l = linhas.front();
    ParametroCte p;
    p.codigoMaterial = Chave(l[1]);
    p.unidade = Texto(l[2]);
    p.descricao = Texto(l[3]);
    p.cstIcms = Texto(l[4]);
    p.aliquotaIcms = Numero(l[5]);
    p.cstIpi = Texto(l[6]);
    p.aliquotaIpi = Numero(l[7]);
    p.cstPisCofins = Texto(l[8]);
    p.aliquotaPis = Numero(l[9]);
    p.aliquotaCofins = Numero(l[10]);
    p.idClassificacaoFiscal = int(Numero(l[11]));
    return p;
}

// ---- materials ------------------------------------------------------------------

std::optional<MaterialCadastro> FonteMapeamento::Material(const QString& codigo)
{
    bool numero = false;
    const double valor = codigo.trimmed().toDouble(&numero);
    if (!numero)
        return std::nullopt;
    const QString chave = ChaveNumero(valor);
    const auto& linhas = Linhas(material_, chave, chave);
    if (linhas.empty())
        return std::nullopt;
    const LinhaBanco& l = linhas.front();
    return MaterialCadastro{Texto(l[1]), Texto(l[2]), Texto(l[3]), int(Numero(l[4])), Numero(l[5]),
                            int(Numero(l[6]))};
}

bool FonteMapeamento::TemConversao(const QString& material, const QString& unidade)
{
    return FatorConversao(material, unidade).has_value();
}

std::optional<double> FonteMapeamento::FatorConversao(const QString& material, const QString& unidade)
{
    bool numero = false;
    const double valor = material.trimmed().toDouble(&numero);
    if (!numero || unidade.isEmpty())
        return std::nullopt;
    const QString chave = ChaveNumero(valor);
    const QString procurada = unidade.toUpper();
    for (const LinhaBanco& l : Linhas(conversao_, chave, chave))
        if (Texto(l[1]) == procurada)
            return Opcional(l[2]).value_or(0);
    return std::nullopt;
}

std::vector<std::pair<double, double>> FonteMapeamento::AlmoxarifadosDoMaterial(const QString& material)
{
    std::vector<std::pair<double, double>> almoxarifados;
    bool numero = false;
    const double valor = material.trimmed().toDouble(&numero);
    if (!numero)
        return almoxarifados;
    const QString chave = ChaveNumero(valor);
    for (const LinhaBanco& l : Linhas(estoque_, chave, chave))
        almoxarifados.emplace_back(Numero(l[1]), Numero(l[2]));
    return almoxarifados;
}

std::optional<double> FonteMapeamento::EmpresaDoAlmoxarifado(double almoxarifado)
{
    const QString chave = ChaveNumero(almoxarifado);
    const auto& linhas = Linhas(almoxarifado_, chave, chave);
    return linhas.empty() ? std::nullopt : std::optional<double>(Numero(linhas.front()[1]));
}

// ---- code tables ------------------------------------------------------------------

void FonteMapeamento::LeTabelasDeCodigos()
{
    if (tabelasLidas_ && modo_ == Modo::Antecipado)
        return;
    situacoesIcms_.clear();
    situacoesIpi_.clear();
    situacoesPisCofins_.clear();
    naturezas_.clear();
    unidades_.clear();
    for (const LinhaBanco& l : Todas(QStringLiteral("SELECT CODIGO_SITUACAO_TRIBUTARIA, NVL(CODIGO_TIPO_TRIBUTACAO, 0), "
                                                     "NVL(CODIGO_TIPO_REDUCAO, 0) FROM VORNA_FIS.SITUACAO_TRIBUTARIA")))
        situacoesIcms_.insert(Texto(l[0]), CodigoTributario{{}, int(Numero(l[1])), int(Numero(l[2])), {}, {}, {}, {}});
    for (const LinhaBanco& l : Todas(QStringLiteral("SELECT CODIGO_SITUACAO_IPI, OPERACAO, NVL(CODIGO_TIPO_TRIBUTACAO, 0) "
                                                     "FROM VORNA_FIS.SITUACAO_TRIBUTARIA_IPI")))
        // Kept with two or three characters; looked up with three.
        situacoesIpi_.insert(Texto(l[0]).rightJustified(3, u'0'),
                             CodigoTributario{Texto(l[1]), int(Numero(l[2])), 0, {}, {}, {}, {}});
    for (const LinhaBanco& l :
         Todas(QStringLiteral("SELECT CODIGO_SITUACAO_PIS_COFINS, OPERACAO, NVL(CODIGO_TIPO_TRIBUTACAO, 0), "
                              "ALIQ_PIS_NAO_CUMULATIVO, ALIQ_PIS_CUMULATIVO, ALIQ_COFINS_NAO_CUMULATIVO, "
                              "ALIQ_COFINS_CUMULATIVO FROM VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS")))
        situacoesPisCofins_.insert(Texto(l[0]), CodigoTributario{Texto(l[1]), int(Numero(l[2])), 0, Opcional(l[3]),
                                                                 Opcional(l[4]), Opcional(l[5]), Opcional(l[6])});
    for (const LinhaBanco& l : Todas(QStringLiteral("SELECT CODIGO_NATUREZA_OPERACAO, TIPO_NATUREZA "
                                                     "FROM VORNA_MAT.NATUREZA_OPERACAO WHERE OPERACAO = 'E'")))
        naturezas_.insert(Texto(l[0]), Texto(l[1]));
    for (const LinhaBanco& l : Todas(QStringLiteral("SELECT UPPER(CODIGO_UNIDADE_MEDIDA) FROM VORNA_MAT.UNIDADE_MEDIDA")))
        unidades_.insert(Texto(l[0]));
    tabelasLidas_ = true;
}

std::optional<CodigoTributario> FonteMapeamento::SituacaoIcms(const QString& codigo)
{
    LeTabelasDeCodigos();
    const auto it = situacoesIcms_.constFind(codigo);
    return it == situacoesIcms_.cend() ? std::nullopt : std::optional<CodigoTributario>(*it);
}

std::optional<CodigoTributario> FonteMapeamento::SituacaoIpi(const QString& codigo3)
{
    LeTabelasDeCodigos();
    const auto it = situacoesIpi_.constFind(codigo3);
    return it == situacoesIpi_.cend() ? std::nullopt : std::optional<CodigoTributario>(*it);
}

std::optional<CodigoTributario> FonteMapeamento::SituacaoPisCofins(const QString& codigo)
{
    LeTabelasDeCodigos();
    const auto it = situacoesPisCofins_.constFind(codigo);
    return it == situacoesPisCofins_.cend() ? std::nullopt : std::optional<CodigoTributario>(*it);
}

const QHash<QString, QString>& FonteMapeamento::NaturezasEntrada()
{
    LeTabelasDeCodigos();
    return naturezas_;
}

bool FonteMapeamento::UnidadeExiste(const QString& unidade)
{
    LeTabelasDeCodigos();
    return unidades_.contains(unidade.toUpper());
}

// ---- the parties ----------------------------------------------------------------------

QString FonteMapeamento::UfFornecedor()
{
    if (!ufFornecedor_) {
        const auto linhas = Todas(QStringLiteral("SELECT UF, CODIGO_FORNECEDOR FROM VORNA_MAT.FORNECEDOR WHERE ") +
                                  core::DocumentoSemMascaraSql(QStringLiteral("CGC")) +
                                  QStringLiteral(" = :CNPJ ORDER BY CODIGO_FORNECEDOR"));
        ufFornecedor_ = linhas.empty() ? QString() : Texto(linhas.front()[0]);
    }
    return *ufFornecedor_;
}

QString FonteMapeamento::UfEmpresa()
{
    if (!ufEmpresa_) {
        const auto linhas = Todas(QStringLiteral("SELECT UF FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"));
        ufEmpresa_ = linhas.empty() ? QString() : Texto(linhas.front()[0]);
    }
    return *ufEmpresa_;
}

bool FonteMapeamento::ExcecaoUf(const QString& uf)
{
    if (excecoes_.isEmpty()) {
        excecoes_.insert(QString(), false);
        for (const LinhaBanco& l : Todas(QStringLiteral("SELECT UF FROM VORNA_MAT.CATEGORIA_EXCECAO_UF_CFOP "
                                                         "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA")))
            excecoes_.insert(Texto(l[0]), true);
    }
    return excecoes_.value(uf, false);
}

// ---- rules ----------------------------------------------------------------------------

void FonteMapeamento::LeRegras(const QString& ufOrigem, const QString& ufDestino)
{
    const QString par = ufOrigem + u'|' + ufDestino;
    if (!regrasIcms_ || regrasIcmsDe_ != par) {
        regrasIcms_ = entry_invoice::CarregaRegrasIcms(contexto_.categoria, ufOrigem, ufDestino);
        regrasIcmsDe_ = par;
    }
    if (!regrasIpi_)
        regrasIpi_ = entry_invoice::CarregaRegrasIpi(contexto_.categoria);
    if (!regrasPisCofins_)
        regrasPisCofins_ = entry_invoice::CarregaRegrasPisCofins(contexto_.categoria);
}

TRetornaRegra FonteMapeamento::RegraIcms(const QString& ufOrigem, const QString& ufDestino, int natureza,
                                         int enquadramento, int classificacao, const QDate& entrada)
{
    if (modo_ == Modo::UmaPorConsulta)
        return entry_invoice::RetornaRegraIcms(contexto_.categoria, ufOrigem, ufDestino, natureza, enquadramento,
                                               classificacao, entrada);
    LeRegras(ufOrigem, ufDestino);
    return entry_invoice::EscolheRegraIcms(*regrasIcms_, natureza, enquadramento, classificacao, entrada);
}

TRetornaRegra FonteMapeamento::RegraIpi(int classificacao, int entidade, const QDate& entrada)
{
    if (modo_ == Modo::UmaPorConsulta)
        return entry_invoice::RetornaRegraIpi(contexto_.categoria, classificacao, entidade, entrada);
    if (!regrasIpi_)
        regrasIpi_ = entry_invoice::CarregaRegrasIpi(contexto_.categoria);
    return entry_invoice::EscolheRegraIpi(*regrasIpi_, classificacao, entidade, entrada);
}

TRetornaRegra FonteMapeamento::RegraPisCofins(int classificacao, int enquadramento, int entidade,
                                              const QDate& entrada)
{
    if (modo_ == Modo::UmaPorConsulta)
        return entry_invoice::RetornaRegraPisCofins(contexto_.categoria, classificacao, enquadramento, entidade,
                                                    entrada);
    if (!regrasPisCofins_)
        regrasPisCofins_ = entry_invoice::CarregaRegrasPisCofins(contexto_.categoria);
    return entry_invoice::EscolheRegraPisCofins(*regrasPisCofins_, classificacao, enquadramento, entidade, entrada);
}

void FonteMapeamento::PreparaClassificacoes(const QStringList& cClassTribs)
{
    if (modo_ == Modo::UmaPorConsulta)
        return;
    QStringList novas;
    for (const QString& codigo : cClassTribs)
        if (!codigo.isEmpty() && !classificacao_.lidas.contains(codigo))
            novas << codigo;
    Le(classificacao_, novas);
}

QVariant FonteMapeamento::IdClassificacaoTributaria(const QString& cClassTrib)
{
    const auto& linhas = Linhas(classificacao_, cClassTrib, cClassTrib);
    return linhas.empty() ? QVariant() : linhas.front()[1];
}

} // namespace ne::xml_import
