#pragma once
// What the item mapping of an imported document asks the database: the
// supplier's product codes, the codes learned per entry category, the
// materials with their units, conversions and warehouses, the code tables,
// the supplier's last entries, the CT-e line parameters, the reform's
// classifications and the category's entry-tax rules.
//
// One source answers every lookup the same way whether it read the rows
// ahead (Prepara: a few statements for the whole document, keys bound in
// lists of at most 500, never spliced) or one statement per lookup: a key the
// preparation did not cover is read by itself and kept. Wherever one row is
// taken of several, the statement orders them.
#include "entry_invoice/tax_rules/regras_imposto_entrada.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace ne::data {
class Database;
}

namespace ne::xml_import {

using LinhaBanco = std::vector<QVariant>;

// The fixed context of one document's mapping.
struct ContextoMapeamento {
    QString cnpjEmitente;
    double codigoEmpresa = 0;
    int categoria = 0;
};

// The keys a document brings, for the reads ahead.
struct ChavesDocumento {
    QStringList produtos;      // cProd
    QStringList cfops;         // CFOP "De"
    QStringList cstsIcms;      // ICMS CST as read
    QStringList cstsIpi;       // IPI CST filled to three characters
    QStringList cstsPisCofins; // COFINS CST
    QStringList classificacoes; // cClassTrib of the reform
};

struct MaterialFornecedor {
    QString codigoMaterial;
    QString nome;
    double codigoFornecedor = 0;
    int idClassificacaoFiscal = 0;
};

struct PisCofinsAprendido {
    QString para;
    double aliquotaPis = 0;    // the "Para" code's default for the company's regime
    double aliquotaCofins = 0;
};

struct ParametroCte {
    QString codigoMaterial, unidade, descricao, cstIcms, cstIpi, cstPisCofins;
    double aliquotaIcms = 0, aliquotaIpi = 0, aliquotaPis = 0, aliquotaCofins = 0;
    int idClassificacaoFiscal = 0;
};

struct MaterialCadastro {
    QString nome;
    QString unidadeEstoque;
    QString situacao;          // 'D': usable
    int aplicacaoDireta = 0;
    double almoxarifado = 0;   // 0: none
    int idClassificacaoFiscal = 0;
};

struct CodigoTributario {
    QString operacao;          // 'E' entries
    int tipoTributacao = 0;
    int tipoReducao = 0;
    std::optional<double> pisNaoCumulativo, pisCumulativo, cofinsNaoCumulativo, cofinsCumulativo;
};

class FonteMapeamento {
public:
    enum class Modo { Antecipado, UmaPorConsulta };
    FonteMapeamento(data::Database& banco, ContextoMapeamento contexto, Modo modo = Modo::Antecipado);

    const ContextoMapeamento& Contexto() const { return contexto_; }

    // Reads ahead what the document's keys need (nothing in one-by-one mode):
    // the supplier's products and then their materials, conversions, stock
    // and last entries; the learned codes; the code tables; the category's
    // rules; the reform's classifications.
    void Prepara(const ChavesDocumento& chaves, const QString& ufOrigem, const QString& ufDestino);

    // ---- learned mappings
    std::optional<MaterialFornecedor> MaterialDoFornecedor(const QString& produto);
    std::optional<QString> CfopAprendido(const QString& cfopDe);
    std::optional<QString> IcmsAprendido(const QString& cstDe);
    std::optional<QString> IpiAprendido(const QString& cstDe3);
    std::optional<PisCofinsAprendido> PisCofinsDoCst(const QString& cstDe);
    // The IPI situation of the supplier's latest entry of the material with that CFOP.
    std::optional<QString> UltimoIpi(double fornecedor, const QString& material, const QString& cfop);
    // The category's parameter of a CT-e line, its description compared in upper case.
    std::optional<ParametroCte> ParametroDaLinha(const QString& descricao);

    // ---- materials
    std::optional<MaterialCadastro> Material(const QString& codigo);
    // The material's conversion to `unidade` (upper case): its factor, when it has one.
    bool TemConversao(const QString& material, const QString& unidade);
    std::optional<double> FatorConversao(const QString& material, const QString& unidade);
    // Warehouses holding stock of the material, with their company (0: none), by code.
    std::vector<std::pair<double, double>> AlmoxarifadosDoMaterial(const QString& material);
    // The warehouse's company; nothing when the warehouse does not exist.
    std::optional<double> EmpresaDoAlmoxarifado(double almoxarifado);

    // ---- code tables, read whole
    std::optional<CodigoTributario> SituacaoIcms(const QString& codigo);
    std::optional<CodigoTributario> SituacaoIpi(const QString& codigo3);
    std::optional<CodigoTributario> SituacaoPisCofins(const QString& codigo);
    // Entry natures of operation (OPERACAO 'E'): code -> TIPO_NATUREZA.
    const QHash<QString, QString>& NaturezasEntrada();
    bool UnidadeExiste(const QString& unidade);

    // ---- the parties
    // UF of the first supplier whose CGC is the issuer's CNPJ, by code.
    QString UfFornecedor();
    QString UfEmpresa();
    bool ExcecaoUf(const QString& uf);

    // ---- rules, read once per category (and pair of states)
    entry_invoice::TRetornaRegra RegraIcms(const QString& ufOrigem, const QString& ufDestino, int natureza,
                                           int enquadramento, int classificacao, const QDate& entrada);
    entry_invoice::TRetornaRegra RegraIpi(int classificacao, int entidade, const QDate& entrada);
    entry_invoice::TRetornaRegra RegraPisCofins(int classificacao, int enquadramento, int entidade,
                                                const QDate& entrada);

    // ---- the reform
    QVariant IdClassificacaoTributaria(const QString& cClassTrib);
    // The classifications of a document's items read in one go, so that the
    // lookups item by item find them read.
    void PreparaClassificacoes(const QStringList& cClassTribs);

    // Rows are read per key through this: one kind of lookup, its statement
    // with "%IN%" where the bound key list goes.
    struct Consulta {
        QString sql;
        bool chaveNumerica = false;
        std::vector<int> colunasChave{0}; // the result columns that make a row's key
        QHash<QString, std::vector<LinhaBanco>> linhas;
        QSet<QString> lidas;
    };

private:
    const std::vector<LinhaBanco>& Linhas(Consulta& consulta, const QString& chaveLista, const QString& chave);
    void Le(Consulta& consulta, const QStringList& chavesLista);
    std::vector<LinhaBanco> Todas(const QString& sql);
    void LeTabelasDeCodigos();
    void LeRegras(const QString& ufOrigem, const QString& ufDestino);
    void LeMateriais(const QStringList& materiais);

    data::Database& banco_;
    ContextoMapeamento contexto_;
    Modo modo_;

    Consulta materialFornecedor_, cfop_, icms_, ipi_, pisCofins_, ultimaEntrada_, parametroCte_, material_,
        conversao_, estoque_, almoxarifado_, classificacao_;
    bool tabelasLidas_ = false;
    QHash<QString, CodigoTributario> situacoesIcms_, situacoesIpi_, situacoesPisCofins_;
    QHash<QString, QString> naturezas_;
    QSet<QString> unidades_;
    std::optional<QString> ufFornecedor_, ufEmpresa_;
    QHash<QString, bool> excecoes_;
    QString regrasIcmsDe_;
    std::optional<entry_invoice::RegrasCategoria> regrasIcms_, regrasIpi_, regrasPisCofins_;
};

} // namespace ne::xml_import
