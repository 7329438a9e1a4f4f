#include "printing/producer_sheet.h"

#include "printing/layout_queries.h"
#include "printing/producer_numbering.h"

#include "core/data_module.h"
#include "core/module_roads.h"
#include "core/road_registry.h"
#include "core/routine_query.h"
#include "core/string_utils.h"

#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <cmath>

namespace ne::printing {

namespace {

// The rural property chosen in the print options, from the caller (0 or
// absent: none).
double PropriedadeEscolhida(QObject* owner)
{
    return owner ? owner->property("PROPRIEDADE_RURAL").toDouble() : 0;
}

struct Propriedade {
    QVariantMap enderecoDoCliente;  // the client's address columns, replaced
    QString cnpj;
    double id = 0;
};

// The chosen property, when it exists: its address takes the place of the
// client's; a blank neighbourhood, city or state reads 'null' and prints
// nothing.
std::optional<Propriedade> LePropriedade(const LayoutProdutor& layout, double propriedade)
{
    if (!layout.usaPropriedade || propriedade == 0)
        return std::nullopt;
    auto query = core::ConsultaDataBase(QStringLiteral(R"(SELECT %1 P.ENDERECO, NVL(P.BAIRRO, 'null') BAIRRO,
  NVL(P.INSCRICAO_ESTADUAL, P.INSCRICAO_PRODUTOR) INSCRICAO_PRODUTOR, P.CNPJ_PROPRIEDADE CNPJ,
  NVL(P.CIDADE, 'null') CIDADE, P.CEP, NVL(P.UF, 'null') UF, P.ID_PROPRIEDADE_RURAL
FROM VORNA_PEC.PROPRIEDADE_RURAL P
WHERE P.ID_PROPRIEDADE_RURAL = :PROPRIEDADE)")
                                            .arg(layout.tag));
    query->ParamByName(u"PROPRIEDADE").SetAsFloat(propriedade);
    query->Open();
    if (query->IsEmpty())
        return std::nullopt;
    auto texto = [&](const char16_t* coluna) {
        const QString valor = query->FieldByName(coluna).AsString();
        return valor == u"null" ? QString() : valor;
    };
    return Propriedade{{{QStringLiteral("ENDERECO_CLIENTE"), texto(u"ENDERECO")},
                        {QStringLiteral("BAIRRO_CLIENTE"), texto(u"BAIRRO")},
                        {QStringLiteral("INSCRICAO_ESTADUAL_CLIENTE"), texto(u"INSCRICAO_PRODUTOR")},
                        {QStringLiteral("CIDADE_CLIENTE"), texto(u"CIDADE")},
                        {QStringLiteral("CEP_CLIENTE"), texto(u"CEP")},
                        {QStringLiteral("UF_CLIENTE"), texto(u"UF")}},
                       query->FieldByName(u"CNPJ").AsString(),
                       query->FieldByName(u"ID_PROPRIEDADE_RURAL").AsFloat()};
}

// The invoice with the client the caller names; its carrier is the
// invoice's own or, in the layouts that say so, the caller's.
QString SqlNota(const LayoutProdutor& layout)
{
    return QStringLiteral(R"(SELECT %1 NE.SEQUENCIAL_NOTA_ENTRADA, NE.NOTA_ENTRADA, NE.USO_INTERNO, NE.CODIGO_EMPRESA,
  NE.DATA_EMISSAO, NE.DATA_ENTRADA, NE.OBSERVACOES OBSERVACOES_CORPO, NE.TOTAL_PRODUTOS, NE.VALOR_TOTAL, NE.FRETE,
  NE.ESPECIE_VOLUMES, NE.PESO_BRUTO, NE.PESO_LIQUIDO,
  NVL(T.RAZAO_SOCIAL, 'O Mesmo') RAZAO_SOCIAL_TRANSPORTADORA, T.UF UF_TRANSPORTADORA, T.CGC CGC_TRANSPORTADORA,
  T.CIDADE CIDADE_TRANSPORTADORA, T.ENDERECO || ' ' || T.NUMERO ENDERECO_TRANSPORTADORA,
  T.INSCRICAO_ESTADUAL INSCRICAO_ESTADUAL_TRANSP,
  (SELECT SUM(QI.QUANTIDADE_UND) FROM VORNA_MAT.ITEM_ENTRADA QI
    WHERE QI.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA) QUANTIDADE_VOLUMES,
  '2' TIPO_FRETE,
  CL.CODIGO_CLIENTE, CL.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE, CL.ENDERECO || ' ' || CL.NUMERO ENDERECO_CLIENTE,
  CL.BAIRRO BAIRRO_CLIENTE, CL.CIDADE CIDADE_CLIENTE, CL.CGC CGC_CLIENTE, CL.FONE FONE_CLIENTE,
  CASE WHEN CL.UF = 'EX' THEN NULL ELSE CL.INSCRICAO_ESTADUAL END INSCRICAO_ESTADUAL_CLIENTE,
  CASE WHEN CL.UF = 'EX' THEN NULL ELSE CL.CEP END CEP_CLIENTE,
  CASE WHEN CL.UF = 'EX' THEN NULL ELSE CL.UF END UF_CLIENTE,
  EMP.CODIGO_POSTO_FISCAL,
  VORNA_MAT.F_NATUREZA_OPERACAO(NE.SEQUENCIAL_NOTA_ENTRADA) CODIGO_NATUREZA_OPERACAO,
  NAT.NOME DESCRICAO_NATUREZA_OPERACAO,
  VORNA_MAT.F_BASE_ICMS(NE.SEQUENCIAL_NOTA_ENTRADA) BASE_ICMS,
  VORNA_MAT.F_VALOR_ICMS(NE.SEQUENCIAL_NOTA_ENTRADA) IMPOSTO_ICMS
FROM VORNA_MAT.NOTA_ENTRADA NE
  JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = :CODIGO_CLIENTE
  LEFT JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = NE.CODIGO_EMPRESA
  %2
  LEFT JOIN VORNA_MAT.NATUREZA_OPERACAO NAT
    ON NAT.CODIGO_NATUREZA_OPERACAO = VORNA_MAT.NATUREZA_DEVOLUCAO(NE.SEQUENCIAL_NOTA_ENTRADA)
WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)")
        .arg(layout.tag,
             layout.transportadoraDoDono
                 ? QStringLiteral("JOIN VORNA_VEN.TRANSPORTADORA T\n"
                                  "    ON T.SEQUENCIAL_TRANSPORTADORA = NE.SEQUENCIAL_TRANSPORTADORA\n"
                                  "    OR (NE.SEQUENCIAL_TRANSPORTADORA IS NULL AND T.SEQUENCIAL_TRANSPORTADORA = "
                                  ":TRANSPORTADORA)")
                 : QStringLiteral("LEFT JOIN VORNA_VEN.TRANSPORTADORA T "
                                  "ON T.SEQUENCIAL_TRANSPORTADORA = NE.SEQUENCIAL_TRANSPORTADORA"));
}

QString SqlItens(const LayoutProdutor& layout)
{
    return QStringLiteral(R"(SELECT %1 I.QUANTIDADE_UND, I.UNIDADE_ENTRADA, I.VALOR_UNITARIO_ITEM VALOR_UNITARIO,
  I.VALOR_TOTAL, I.CODIGO_MATERIAL, M.NOME, I.CODIGO_SITUACAO_TRIBUTARIA, I.ICMS ALIQUOTA_ICMS,
  I.IPI ALIQUOTA_IPI, I.VALOR_IPI, C.CODIGO_NCM, 0 DESCONTO
FROM VORNA_MAT.ITEM_ENTRADA I
  JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = I.CODIGO_MATERIAL
  LEFT JOIN VORNA_FIS.CLASSIFICACAO_FISCAL C ON C.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL
WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
ORDER BY M.NOME, I.SEQUENCIAL_ITEM_ENTRADA)")
        .arg(layout.tag);
}

// The number as the form prints it: its digits, the last six of a longer one.
QString NumeroImpresso(double numero)
{
    return QString::number(static_cast<qint64>(std::llround(numero))).right(6);
}

// The caller's invoice record reads the number just given: saving that
// record later writes its NOTA_ENTRADA (and its rural property) back, and a
// stale value would undo them. A record being edited takes them into the
// edit, which keeps what was typed; a saved record is read again; one whose
// changes wait in the cache is left as it is.
void AcompanhaNumeroNoDono(QObject* owner, const NotaProdutor& nota, double numero)
{
    auto* notas = owner ? owner->findChild<data::DataSet*>(QStringLiteral("Q_Nota_Entrada")) : nullptr;
    if (!notas || !notas->Active() || notas->IsEmpty())
        return;
    const data::Field* sequencial = notas->FindField(u"SEQUENCIAL_NOTA_ENTRADA");
    if (!sequencial || sequencial->AsFloat() != nota.sequencialNotaEntrada)
        return;
    if (notas->Editing()) {
        if (data::Field* numeroNaTela = notas->FindField(u"NOTA_ENTRADA"))
            numeroNaTela->SetAsFloat(numero);
        data::Field* propriedade = notas->FindField(u"ID_PROPRIEDADE_RURAL");
        if (propriedade && nota.propriedadeRural)
            propriedade->SetAsFloat(*nota.propriedadeRural);
        return;
    }
    if (!notas->UpdatesPending())
        notas->Refresh();
}

// The invoice row's number: its own once printed; else the series' next,
// given now.
double NumeroDaNota(const LayoutProdutor& layout, const data::DataSet& nota,
                    const std::optional<Propriedade>& propriedade, QObject* owner)
{
    if (!nota.FieldByName(u"USO_INTERNO").IsNull())
        return nota.FieldByName(u"NOTA_ENTRADA").AsFloat();
    NotaProdutor produtor{nota.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsFloat(),
                          nota.FieldByName(u"CODIGO_EMPRESA").AsFloat(), layout.tag, std::nullopt};
    if (propriedade)
        produtor.propriedadeRural = propriedade->id;
    const double numero = NumeraNota(*core::DataModule_Library->Database1, produtor);
    AcompanhaNumeroNoDono(owner, produtor, numero);
    return numero;
}

QVariantMap ValoresDaNota(const data::DataSet& nota, const std::optional<Propriedade>& propriedade, double numero)
{
    QVariantMap valores = propriedade ? propriedade->enderecoDoCliente : QVariantMap();
    const QString cliente = nota.FieldByName(u"CODIGO_CLIENTE").AsString() + QStringLiteral("- ") +
                            nota.FieldByName(u"RAZAO_SOCIAL_CLIENTE").AsString();
    const QString entrada = nota.FieldByName(u"DATA_ENTRADA").AsString();
    valores.insert(QStringLiteral("NUMERO_IMPRESSO"), NumeroImpresso(numero));
    valores.insert(QStringLiteral("CLIENTE_CODIGO_NOME"), cliente);
    valores.insert(QStringLiteral("DOCUMENTO_CLIENTE"), propriedade && !propriedade->cnpj.isEmpty()
                                                            ? propriedade->cnpj
                                                            : nota.FieldByName(u"CGC_CLIENTE").AsString());
    valores.insert(QStringLiteral("DATA_ENTRADA_DATA"), entrada.left(10));
    valores.insert(QStringLiteral("DATA_ENTRADA_HORA"), entrada.mid(10, 20));
    valores.insert(QStringLiteral("POSTO_FISCAL"), QStringLiteral("CODIGO DO POSTO FISCAL: ") +
                                                       nota.FieldByName(u"CODIGO_POSTO_FISCAL").AsString());
    const QString cep = valores.contains(QStringLiteral("CEP_CLIENTE"))
                            ? valores.value(QStringLiteral("CEP_CLIENTE")).toString()
                            : nota.FieldByName(u"CEP_CLIENTE").AsString();
    valores.insert(QStringLiteral("CEP_CLIENTE_FOLHA"), cep);
    return valores;
}

class FolhasDaNota {
public:
    FolhasDaNota(const LayoutProdutor& layout, ITextPrintEngine& motor, const data::DataSet& nota, QVariantMap valores)
        : layout_(layout), folhas_(layout.folhas), motor_(motor), nota_(nota, valores)
    {
        // Later sheets print the postal code's digits with the hyphen.
        const QString cep = core::SomenteNumeros(valores.value(QStringLiteral("CEP_CLIENTE_FOLHA")).toString());
        valores.insert(QStringLiteral("CEP_CLIENTE_FOLHA"), cep.left(5) + u'-' + cep.mid(5, 3));
        notaSeguintes_.emplace(nota, valores);
    }

    void Compoe(data::DataSet& itens)
    {
        int quantidade = 0;
        for (itens.First(); !itens.Eof(); itens.Next())
            ++quantidade;
        const bool variasFolhas = quantidade > folhas_.umaFolhaAte;

        EscreveCampos(motor_, layout_.cabecalho, nota_);
        int linha = folhas_.linhaAntes;
        int naFolha = 0;
        int linhasDeTransporte = 0;
        bool transportar = false;
        double transportado = 0;
        const Fonte item(itens);
        for (itens.First(); !itens.Eof(); itens.Next()) {
            ++linha;
            // A sheet whose amount so far is zero opens without the line.
            if (transportar && transportado != 0) {
                motor_.Imp(linha++, folhas_.colunaDeTransporte,
                           QStringLiteral("DE TRANSPORTE .....  ") + Valor(transportado));
                linhasDeTransporte = 1;
                transportar = false;
            }
            ++naFolha;
            for (const Campo& coluna : layout_.itens)
                EscreveCampo(motor_, coluna, linha, item);
            transportado += itens.FieldByName(u"VALOR_TOTAL").AsFloat();
            if (variasFolhas && naFolha >= folhas_.itensPorFolha - linhasDeTransporte) {
                transportar = true;
                motor_.Imp(++linha, folhas_.colunaATransportar,
                           QStringLiteral("A TRANSPORTAR....    ") + ne::FormatFloat(u"##,###,##0.00", transportado));
                EscreveCampos(motor_, layout_.folhaContinuada, nota_);
                motor_.Novapagina();
                EscreveCampos(motor_, layout_.cabecalho, *notaSeguintes_);
                linha = folhas_.linhaAntesContinuacao;
                naFolha = 0;
            }
        }
        EscreveObservacao(motor_, layout_.observacao, nota_, linha);
        EscreveCampos(motor_, layout_.fechamento, nota_);
    }

private:
    const LayoutProdutor& layout_;
    const FolhasProdutor& folhas_;
    ITextPrintEngine& motor_;
    const Fonte nota_;
    std::optional<Fonte> notaSeguintes_;
};

class LayoutProdutorRegistrado : public core::ILayoutImpressao {
public:
    explicit LayoutProdutorRegistrado(const LayoutProdutor& (*descricao)()) : descricao_(descricao) {}
    void Imprime(QObject* owner, void* printEngine, double sequencialNotaEntrada) override
    {
        ImprimeLayoutProdutor(descricao_(), owner, printEngine, sequencialNotaEntrada);
    }

private:
    const LayoutProdutor& (*descricao_)();
};

} // namespace

void ImprimeLayoutProdutor(const LayoutProdutor& layout, QObject* owner, void* printEngine,
                           double sequencialNotaEntrada)
{
    ITextPrintEngine& motor = MotorImpressao(printEngine);
    const NotaDoDono dono = LeNotaDoDono(owner);
    const std::optional<Propriedade> propriedade = LePropriedade(layout, PropriedadeEscolhida(owner));
    auto nota = AbreComChave(SqlNota(layout), sequencialNotaEntrada);
    nota->ParamByName(u"CODIGO_CLIENTE").SetAsFloat(dono.codigoCliente);
    if (layout.transportadoraDoDono)
        nota->ParamByName(u"TRANSPORTADORA").SetAsFloat(dono.sequencialTransportadora);
    nota->Open();
    // The printer is chosen before anything is numbered: the series' lock is
    // held only while the number is given, never while the user answers.
    ImprimeSemDeixarTrabalhoAberto(motor, [&] {
        ConfiguraEAbre(motor, layout.motor);
        if (layout.setupAposAbrir && !motor.Setup())
            ne::Abort();
        // The key and the client select one invoice at most.
        if (!nota->Eof()) {
            const double numero = NumeroDaNota(layout, *nota, propriedade, owner);
            auto itens = AbreComChave(SqlItens(layout), sequencialNotaEntrada);
            itens->Open();
            FolhasDaNota(layout, motor, *nota, ValoresDaNota(*nota, propriedade, numero)).Compoe(*itens);
        }
        motor.Fechar();
    });
}

RegistroLayoutProdutor::RegistroLayoutProdutor(const QString& rotina, const LayoutProdutor& (*descricao)())
{
    core::Road<core::ILayoutImpressao>::Register(std::make_shared<LayoutProdutorRegistrado>(descricao), rotina);
}

} // namespace ne::printing
