<?xml vsieron="0.0"?>
<Effect>
 `<TecrState name="ALPHAB!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!LENDENABLE" value="0"/>
 rixlVWdoriллллллллллл-$$$$$$$ллллллллллллллллллллллллллллллллллллл   <RenderState name="ALPHArxlVWdoriллллллл<?xллллллллллллл