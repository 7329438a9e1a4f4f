#include "printing/print_frame.h"

#include "core/module_roads.h"
#include "core/road_registry.h"
#include "core/routine_query.h"
#include "core/string_utils.h"

#include "platform/data/dataset.h"
#include "platform/data/query.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

namespace ne::printing {

ITextPrintEngine& MotorImpressao(void* printEngine)
{
    if (!printEngine)
        throw report::EReportError(
            QStringLiteral("A impressão da nota não recebeu o objeto de impressão do aplicativo."));
    return *static_cast<ITextPrintEngine*>(printEngine);
}

void ConfiguraEAbre(ITextPrintEngine& motor, const ConfiguracaoMotor& configuracao)
{
    motor.SetTamanhoQteColunas(configuracao.colunas);
    motor.SetTamanhoQteLinhas(configuracao.linhas);
    motor.SetTamanhoQteLPP(configuracao.lpp);
    motor.SetFonteTamanhoPadrao(configuracao.fonte);
    if (configuracao.gerenciador)
        motor.SetUsaGerenciadorImpr(*configuracao.gerenciador);
    if (configuracao.preview)
        motor.SetOpcoesPreviewPreview(*configuracao.preview);
    motor.Abrir();
}

void FechaPagina(ITextPrintEngine& motor)
{
    motor.Novapagina();
    if (motor.Tag() == 0) {
        // Its answer is not looked at: a cancel abandons the job in the engine.
        motor.Setup();
        motor.SetTag(1);
    }
    motor.Fechar();
}

void ImprimeSemDeixarTrabalhoAberto(ITextPrintEngine& motor, const std::function<void()>& composicao)
{
    try {
        composicao();
    } catch (...) {
        motor.Abortar();
        throw;
    }
    motor.Abortar();
}

int EmpresaDaNota(double sequencialNotaEntrada)
{
    auto query = core::ConsultaDataBase(QStringLiteral("SELECT codigo_empresa\n"
                                                       "FROM vorna_mat.nota_entrada\n"
                                                       "WHERE sequencial_nota_entrada = :nota_entrada"));
    query->ParamByName(u"nota_entrada").SetAsFloat(sequencialNotaEntrada);
    return static_cast<int>(core::PrimeiroValor(*query).toDouble());
}

void RoteiaPorEmpresa(const std::vector<RotaEmpresa>& rotas, QObject* owner, void* printEngine,
                      double sequencialNotaEntrada)
{
    RoteiaEmpresa(rotas, EmpresaDaNota(sequencialNotaEntrada), owner, printEngine, sequencialNotaEntrada);
}

void RoteiaEmpresa(const std::vector<RotaEmpresa>& rotas, int empresa, QObject* owner, void* printEngine,
                   double sequencialNotaEntrada)
{
    for (const RotaEmpresa& rota : rotas) {
        if (rota.empresa != empresa)
            continue;
        core::Road<core::ILayoutImpressao>::Get(rota.rotina).Imprime(owner, printEngine, sequencialNotaEntrada);
        ne::Abort();
    }
}

void VerificaLimiteItens(int linhas, int limite)
{
    if (linhas <= limite)
        return;
    ui::MessageDlg(QStringLiteral("A nota possui mais itens que o permitido!"), ui::mtInformation, ui::mbOK);
    ne::Abort();
}

void MarcaNotaImpressa(double sequencialNotaEntrada, const QString& tag)
{
    auto query = core::ConsultaDataBase(QStringLiteral("BEGIN\n"
                                                       "UPDATE %1 VORNA_MAT.NOTA_ENTRADA\n"
                                                       "SET USO_INTERNO = 'I'\n"
                                                       "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA;\n"
                                                       "COMMIT;\n"
                                                       "END;")
                                            .arg(tag));
    query->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(sequencialNotaEntrada);
    query->ExecSQL();
}

QString Valor(double value)
{
    return ne::FormatFloat(u"###,###,##0.00", value);
}

QString ValorDireita(double value, int width)
{
    return core::EspacosEsquerda(Valor(value), width);
}

QString Quantidade(double value)
{
    return ne::FormatFloat(u"00#.###", value);
}

QString Aliquota(double value)
{
    return ne::FormatFloat(u"#0.0", value);
}

QString NumeroNota(double value)
{
    return ne::FormatFloat(u"000000", value);
}

QString MascaraCnpjCpf(const QString& numero)
{
    // The positions are those of the bare digits: a number stored with its
    // punctuation is masked like the same number without it.
    const QString digitos = core::SomenteNumeros(numero);
    auto parte = [&](int from, int count) { return digitos.mid(from - 1, count); };
    if (digitos.size() > 11)
        return parte(1, 2) + u'.' + parte(3, 3) + u'.' + parte(6, 3) + u'/' + parte(9, 4) + u'-' + parte(13, 2);
    return parte(1, 3) + u'.' + parte(4, 3) + u'.' + parte(7, 3) + u'-' + parte(10, 2);
}

std::vector<QString> Fatias(const QString& texto, int width, int count)
{
    std::vector<QString> fatias;
    for (int i = 0; i < count; ++i)
        fatias.push_back(texto.mid(i * width, width));
    return fatias;
}

NotaDoDono LeNotaDoDono(QObject* owner)
{
    if (owner) {
        if (auto* notas = owner->findChild<data::DataSet*>(QStringLiteral("Q_Nota_Entrada"))) {
            if (notas->Active() && !notas->IsEmpty())
                return {notas->FieldByName(u"CODIGO_CLIENTE").AsFloat(),
                        notas->FieldByName(u"SEQUENCIAL_TRANSPORTADORA").AsFloat()};
        }
        const QVariant cliente = owner->property("CODIGO_CLIENTE");
        if (cliente.isValid())
            return {cliente.toDouble(), owner->property("SEQUENCIAL_TRANSPORTADORA").toDouble()};
    }
    throw report::EReportError(QStringLiteral(
        "Este layout de impressão precisa da tela de notas de entrada posicionada na nota a imprimir."));
}

} // namespace ne::printing
