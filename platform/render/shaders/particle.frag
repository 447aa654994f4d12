in vec2 vCorner;
in vec4 vColor;
in vec3 vWorldPosition;
out vec4 fragColor;
void main() {
    float a = vColor.a * (1.0 - smoothstep(0.5, 1.0, length(vCorner)));
    if (a <= 0.0) discard;
    fragColor = vec4(ApplyFog(vColor.rgb, vWorldPosition), a);
}
